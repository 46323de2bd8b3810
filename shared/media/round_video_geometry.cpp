#include "shared/media/round_video_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::round_video {

double circleDiameter(double width, double height)
{
    const double w = std::isfinite(width) ? width : 0;
    const double h = std::isfinite(height) ? height : 0;
    return std::max(1.0, std::min({w * 0.94, h - 96, kMaxDiameter}));
}

double ringFraction(QPointF point, double side)
{
    const double dx = point.x() - side / 2;
    const double dy = point.y() - side / 2;
    const double tau = 2 * std::numbers::pi;
    const double angle = std::fmod(std::atan2(dy, dx) + std::numbers::pi / 2 + tau, tau);
    return std::isfinite(angle) ? angle / tau : 0.0;
}

bool ringHit(QPointF point, double diameter)
{
    const double dx = point.x() - diameter / 2;
    const double dy = point.y() - diameter / 2;
    return std::abs(std::hypot(dx, dy) - (diameter / 2 - kRingInset)) < kRingTolerance;
}

QPointF thumbCentre(double progress, double side)
{
    const double angle = progress * 2 * std::numbers::pi - std::numbers::pi / 2;
    const double radius = side / 2 - kRingInset;
    return {side / 2 + std::cos(angle) * radius, side / 2 + std::sin(angle) * radius};
}

double progress(qint64 positionMicros, qint64 durationMicros)
{
    if (durationMicros < 1000) {
        return 0;
    }
    return std::clamp(double(positionMicros) / double(durationMicros), 0.0, 1.0);
}

QString elementKey(const QString& element, const QString& messageId)
{
    static const QString prefixes[] = {
        QStringLiteral("chat-round-expanded-"), QStringLiteral("chat-round-surface-"),
        QStringLiteral("chat-round-expanded-video-"), QStringLiteral("chat-round-hud-"),
        QStringLiteral("chat-round-pause-"), QStringLiteral("chat-round-progress-"), QStringLiteral("chat-round-seek-")};
    static const QString names[] = {QStringLiteral("circle"), QStringLiteral("surface"), QStringLiteral("video"),
                                    QStringLiteral("hud"),    QStringLiteral("pause"),   QStringLiteral("progress"),
                                    QStringLiteral("seek")};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        if (names[i] == element) {
            return prefixes[i] + messageId;
        }
    }
    return {};
}

} // namespace vesk::round_video
