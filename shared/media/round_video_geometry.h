#pragma once

#include <QPointF>
#include <QString>

namespace vesk::round_video {

inline constexpr double kMaxDiameter = 640;
inline constexpr double kRingInset = 9;
inline constexpr double kRingTolerance = 20;

// The circle across: 94 % of the width, the height minus 96, at most 640,
// at least 1. Non-finite sides count as 0.
[[nodiscard]] double circleDiameter(double width, double height);
// The fraction of a point around the centre of a side × side bar, clockwise
// from the top, 0..1.
[[nodiscard]] double ringFraction(QPointF point, double side);
// Whether a point belongs to the ring (else it passes to the button and HUD).
[[nodiscard]] bool ringHit(QPointF point, double diameter);
// The thumb's centre for a progress on a painted square of this side.
[[nodiscard]] QPointF thumbCentre(double progress, double side);
// The ring's progress: position ÷ duration bounded to 0..1, 0 under 1 ms.
[[nodiscard]] double progress(qint64 positionMicros, qint64 durationMicros);

// Element keys, with the message identifier appended.
[[nodiscard]] QString elementKey(const QString& element, const QString& messageId);

} // namespace vesk::round_video
