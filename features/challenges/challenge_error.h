#pragma once

#include <QString>
#include <QStringView>

#include <exception>

namespace vesk {

// The one wording of challenge failures for the list, the detail and the
// form: a service failure by its code (trimmed, lower-cased, compared
// whole), everything else the generic text. A failure's own text is never
// shown.
[[nodiscard]] QString challengeError(const std::exception_ptr& failure);
[[nodiscard]] QString challengeErrorForCode(QStringView code);

} // namespace vesk
