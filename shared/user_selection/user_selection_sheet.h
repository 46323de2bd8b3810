#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vesk {

class PeopleSuggestionSource;
class TolvaneUser;
class UiHost;

[[nodiscard]] QUrl userSelectionSheetUrl();
inline constexpr const char* kUserSelectionRouteName = "user-selection";

// Opens the person picker as a sheet of its content's height and completes
// with the person chosen, once the sheet has closed; with nothing when it
// was cancelled or the account changed while it was open.
[[nodiscard]] QCoro::Task<std::optional<TolvaneUser>> showUserSelection(UiHost& host, PeopleSuggestionSource& source,
                                                                        QString title,
                                                                        QList<TolvaneUser> excluded = {});

} // namespace vesk
