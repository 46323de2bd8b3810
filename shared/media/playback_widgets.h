#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The playback widgets' element keys and the round player's rules, for QML.
class PlaybackWidgets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString dockDragArea READ dockDragArea CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static QString dockDragArea();
    // "circle", "surface", "video", "hud", "pause", "progress", "seek".
    Q_INVOKABLE [[nodiscard]] static QString roundKey(const QString& element, const QString& messageId);
    Q_INVOKABLE [[nodiscard]] static double circleDiameter(double width, double height);
    // Whether a point of the circle's square lies on the circle.
    Q_INVOKABLE [[nodiscard]] static bool insideCircle(QPointF point, double diameter);
    // The video's box covering the circle in the video's aspect (the
    // circle itself while the size is unknown).
    Q_INVOKABLE [[nodiscard]] static QSizeF coverSize(QSizeF video, double diameter);
    Q_INVOKABLE [[nodiscard]] static QString playPauseLabel(bool playing);
    Q_INVOKABLE [[nodiscard]] static QString playPauseIcon(bool playing);
};

} // namespace vesk
