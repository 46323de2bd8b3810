#pragma once

#include <QMatrix4x4>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class FrameClock;
class MediaZoomController;

// The zoom of one MediaZoomViewport: pinches (the two-finger recogniser
// while at 1×, the standard pan-and-pinch gesture while zoomed in) scale
// about the point under the fingers within 1…maxScale, snapping to the
// identity at 1; a double tap toggles 3× about the tapped point; the pan is
// not bounded. When "active" turns false the view returns to 1× after the
// current frame, if it is then still inactive.
class MediaZoomViewportState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesk::MediaZoomController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QMatrix4x4 matrix READ matrix NOTIFY matrixChanged)
    Q_PROPERTY(double maxScale READ maxScale WRITE setMaxScale NOTIFY settingsChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY settingsChanged)
    Q_PROPERTY(bool doubleTapZoom READ doubleTapZoom WRITE setDoubleTapZoom NOTIFY settingsChanged)
    Q_PROPERTY(QSizeF viewportSize READ viewportSize WRITE setViewportSize NOTIFY settingsChanged)
    Q_PROPERTY(bool zoomedIn READ zoomedIn NOTIFY zoomChanged)

public:
    static constexpr double kDoubleTapScale = 3;

    explicit MediaZoomViewportState(QObject* parent = nullptr);
    ~MediaZoomViewportState() override;

    // The controller in use: the one handed in, else the viewport's own.
    [[nodiscard]] MediaZoomController* controller() const;
    // An outside controller stays its owner's; null returns to the own one.
    void setController(MediaZoomController* controller);
    [[nodiscard]] QMatrix4x4 matrix() const;

    [[nodiscard]] double maxScale() const { return m_maxScale; }
    void setMaxScale(double scale);
    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] bool doubleTapZoom() const { return m_doubleTapZoom; }
    void setDoubleTapZoom(bool enabled);
    [[nodiscard]] QSizeF viewportSize() const { return m_viewportSize; }
    void setViewportSize(QSizeF size);
    [[nodiscard]] bool zoomedIn() const { return m_zoomedIn; }

    // Tests install a manual clock; otherwise the engine's services give it.
    void setFrameClock(FrameClock* clock) { m_frameClock = clock; }

    // A pinch or pan: focal point in viewport coordinates, scale relative
    // to the gesture's start.
    Q_INVOKABLE void gestureStarted(QPointF focalPoint);
    Q_INVOKABLE void gestureUpdated(QPointF focalPoint, double scale);
    Q_INVOKABLE void doubleTapped(QPointF position);
    // Clamped to 1…maxScale, about the point or the viewport's centre.
    Q_INVOKABLE void zoomTo(double scale, const QVariant& point = {});
    // The accessibility actions "Увеличить" and "Сбросить увеличение".
    Q_INVOKABLE void zoomIn() { zoomTo(kDoubleTapScale); }
    Q_INVOKABLE void resetZoom() { zoomTo(1); }

Q_SIGNALS:
    void controllerChanged();
    void matrixChanged();
    void settingsChanged();
    // The view became zoomed in, or returned to (nearly) 1×.
    void zoomChanged(bool zoomedIn);

private:
    void follow(MediaZoomController* controller);
    void matrixMoved();
    [[nodiscard]] FrameClock* frameClock();

    MediaZoomController* m_own;
    QPointer<MediaZoomController> m_outside;
    QMetaObject::Connection m_watch;
    FrameClock* m_frameClock = nullptr;
    QSizeF m_viewportSize;
    QPointF m_scenePoint;
    double m_startScale = 1;
    double m_maxScale = 5;
    bool m_active = true;
    bool m_doubleTapZoom = true;
    bool m_zoomedIn = false;
};

} // namespace vesk
