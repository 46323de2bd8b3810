#include "shared/media/natural_video_surface_state.h"

#include "core/util/async/frame_clock.h"
#include "shared/services/ui_services.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace vesk {

NaturalVideoSurfaceState::NaturalVideoSurfaceState(QObject* parent)
    : QObject(parent), m_size([this](std::function<void()> apply) { afterFrame(std::move(apply)); })
{
}

void NaturalVideoSurfaceState::setHint(QSizeF hint)
{
    if (hint == m_hint) {
        return;
    }
    m_hint = hint;
    m_size.setHint(hint);
    Q_EMIT hintChanged();
    Q_EMIT sizeChanged();
}

void NaturalVideoSurfaceState::setFallbackAspectRatio(double ratio)
{
    if (!std::isfinite(ratio) || ratio <= 0 || ratio == m_fallback) {
        return;
    }
    m_fallback = ratio;
    Q_EMIT sizeChanged();
}

void NaturalVideoSurfaceState::report(QSizeF size)
{
    m_size.report(size);
}

void NaturalVideoSurfaceState::afterFrame(std::function<void()> apply)
{
    auto run = [this, apply = std::move(apply)] {
        const int before = m_size.rebuilds();
        apply();
        if (m_size.rebuilds() != before) {
            Q_EMIT sizeChanged();
        }
    };
    // The clock skips the callback once this state is gone.
    if (UiServices* services = UiServices::of(this)) {
        services->frameClock().afterNextFrame(this, std::move(run));
    } else {
        QTimer::singleShot(0, this, std::move(run));
    }
}

void VideoGeometryReport::report(QSizeF size) const
{
    VideoGeometry::report(qobject_cast<const QQuickItem*>(parent()), size);
}

void VideoGeometry::setSurfaceState(NaturalVideoSurfaceState* state)
{
    if (state == m_state) {
        return;
    }
    m_state = state;
    Q_EMIT surfaceStateChanged();
}

VideoGeometry* VideoGeometry::nearest(const QQuickItem* context)
{
    for (QQuickItem* item = context ? context->parentItem() : nullptr; item; item = item->parentItem()) {
        if (auto* scope = qobject_cast<VideoGeometry*>(item)) {
            return scope;
        }
    }
    return nullptr;
}

bool VideoGeometry::report(const QQuickItem* context, QSizeF size)
{
    VideoGeometry* scope = nearest(context);
    if (!scope || !scope->m_state) {
        return false;
    }
    scope->m_state->report(size);
    return true;
}

} // namespace vesk
