#pragma once

#include "core/models/playback_variant.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace vesk {

class UiHost;

// The quality-choice sheet of a clip: one tile per choice in the given
// order, the current one tinted; a tile closes the sheet with its id,
// anything else with none. The answer arrives after the closing transition.
[[nodiscard]] QCoro::Task<std::optional<QString>> showAppVideoQualitySheet(std::vector<PlaybackVariant> choices,
                                                                           UiHost& host, QString currentId);

// The tiles as the sheet shows them: id, label, detail, current, objectName.
[[nodiscard]] QVariantList videoQualityTiles(const std::vector<PlaybackVariant>& choices, const QString& currentId);

// The sheet's widget keys; QML reads the same through VideoQualityKeys.
namespace video_quality_keys {
inline constexpr char16_t kSheet[] = u"video-quality-sheet";
// "video-quality-option-" + the variant id.
[[nodiscard]] QString option(const QString& id);
} // namespace video_quality_keys

class VideoQualityKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString sheet READ sheet CONSTANT)

public:
    using QObject::QObject;
    [[nodiscard]] static QString sheet() { return QString::fromUtf16(video_quality_keys::kSheet); }
    [[nodiscard]] Q_INVOKABLE static QString option(const QString& id) { return video_quality_keys::option(id); }
};

} // namespace vesk
