#include "shared/media/playback_widgets.h"

#include "shared/media/floating_call_dock_controller.h"
#include "shared/media/floating_media_dock_state.h"
#include "shared/media/natural_video_size.h"
#include "shared/media/round_video_geometry.h"

#include <cmath>

namespace vesk {

QString PlaybackWidgets::dockDragArea()
{
    return FloatingMediaDockState::dragAreaKey();
}

QString PlaybackWidgets::roundKey(const QString& element, const QString& messageId)
{
    return round_video::elementKey(element, messageId);
}

double PlaybackWidgets::circleDiameter(double width, double height)
{
    return round_video::circleDiameter(width, height);
}

bool PlaybackWidgets::insideCircle(QPointF point, double diameter)
{
    const double radius = diameter / 2;
    return std::hypot(point.x() - radius, point.y() - radius) <= radius;
}

QSizeF PlaybackWidgets::coverSize(QSizeF video, double diameter)
{
    const double side = std::isfinite(diameter) && diameter > 0 ? diameter : 0;
    if (!NaturalVideoSize::valid(video) || side == 0) {
        return {side, side};
    }
    const double ratio = video.width() / video.height();
    return ratio >= 1 ? QSizeF(side * ratio, side) : QSizeF(side, side / ratio);
}

QString PlaybackWidgets::playPauseLabel(bool playing)
{
    return playing ? QStringLiteral("Приостановить видеосообщение") : QStringLiteral("Продолжить видеосообщение");
}

QString PlaybackWidgets::playPauseIcon(bool playing)
{
    return playing ? QStringLiteral("pause_rounded") : QStringLiteral("play_arrow_rounded");
}

} // namespace vesk
