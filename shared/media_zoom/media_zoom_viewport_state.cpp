#include "shared/media_zoom/media_zoom_viewport_state.h"

#include "core/util/async/frame_clock.h"
#include "shared/media_zoom/media_zoom_controller.h"
#include "shared/media_zoom/media_zoom_math.h"
#include "shared/services/ui_services.h"

#include <algorithm>

namespace vesk {

MediaZoomViewportState::MediaZoomViewportState(QObject* parent)
    : QObject(parent)
    , m_own(new MediaZoomController(this))
{
    follow(m_own);
}

MediaZoomViewportState::~MediaZoomViewportState()
{
    disconnect(m_watch);
}

MediaZoomController* MediaZoomViewportState::controller() const
{
    return m_outside ? m_outside.data() : m_own;
}

void MediaZoomViewportState::setController(MediaZoomController* controller)
{
    if (controller == m_outside.data()) {
        return;
    }
    m_outside = controller;
    follow(this->controller());
    Q_EMIT controllerChanged();
}

void MediaZoomViewportState::follow(MediaZoomController* controller)
{
    disconnect(m_watch);
    m_watch = connect(controller, &MediaZoomController::matrixChanged, this, &MediaZoomViewportState::matrixMoved);
    m_zoomedIn = controller->scale() > kZoomedInScale;
    Q_EMIT matrixChanged();
}

QMatrix4x4 MediaZoomViewportState::matrix() const
{
    return controller()->matrix();
}

void MediaZoomViewportState::matrixMoved()
{
    Q_EMIT matrixChanged();
    const bool zoomed = controller()->scale() > kZoomedInScale;
    if (zoomed != m_zoomedIn) {
        m_zoomedIn = zoomed;
        Q_EMIT zoomChanged(zoomed);
    }
}

void MediaZoomViewportState::setMaxScale(double scale)
{
    if (m_maxScale != scale) {
        m_maxScale = scale;
        Q_EMIT settingsChanged();
    }
}

void MediaZoomViewportState::setActive(bool active)
{
    if (m_active == active) {
        return;
    }
    m_active = active;
    Q_EMIT settingsChanged();
    if (!active) {
        if (FrameClock* clock = frameClock()) {
            clock->afterNextFrame(this, [this] {
                if (!m_active) {
                    controller()->reset();
                }
            });
        } else {
            controller()->reset();
        }
    }
}

void MediaZoomViewportState::setDoubleTapZoom(bool enabled)
{
    if (m_doubleTapZoom != enabled) {
        m_doubleTapZoom = enabled;
        Q_EMIT settingsChanged();
    }
}

void MediaZoomViewportState::setViewportSize(QSizeF size)
{
    if (m_viewportSize != size) {
        m_viewportSize = size;
        Q_EMIT settingsChanged();
    }
}

void MediaZoomViewportState::gestureStarted(QPointF focalPoint)
{
    m_startScale = controller()->scale();
    m_scenePoint = mediaZoomScenePoint(controller()->matrix(), focalPoint);
}

void MediaZoomViewportState::gestureUpdated(QPointF focalPoint, double scale)
{
    const double next = std::clamp(m_startScale * scale, 1.0, std::max(1.0, m_maxScale));
    controller()->setMatrix(next > 1 ? mediaZoomTransform(m_scenePoint, focalPoint, next) : QMatrix4x4());
}

void MediaZoomViewportState::doubleTapped(QPointF position)
{
    if (!m_doubleTapZoom) {
        return;
    }
    zoomTo(m_zoomedIn ? 1 : kDoubleTapScale, position);
}

void MediaZoomViewportState::zoomTo(double scale, const QVariant& point)
{
    if (m_viewportSize.isEmpty()) {
        return;
    }
    const double clamped = std::clamp(scale, 1.0, std::max(1.0, m_maxScale));
    const QPointF about = point.canConvert<QPointF>() && point.isValid()
                              ? point.toPointF()
                              : QPointF(m_viewportSize.width() / 2, m_viewportSize.height() / 2);
    controller()->setMatrix(mediaZoomMatrix(about, clamped));
}

FrameClock* MediaZoomViewportState::frameClock()
{
    if (m_frameClock) {
        return m_frameClock;
    }
    if (UiServices* services = UiServices::of(this)) {
        return &services->frameClock();
    }
    return nullptr;
}

} // namespace vesk
