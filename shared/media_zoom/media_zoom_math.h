#pragma once

#include <QMatrix4x4>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace vesk {

// Above this scale a view counts as zoomed in.
inline constexpr double kZoomedInScale = 1.01;

// Translates by f − s·p, then scales by s: maps the scene point p onto the
// view point f at scale s.
[[nodiscard]] QMatrix4x4 mediaZoomTransform(QPointF p, QPointF f, double s);
// A zoom about p that keeps p in place.
[[nodiscard]] QMatrix4x4 mediaZoomMatrix(QPointF p, double s);
// The largest scale along an axis.
[[nodiscard]] double mediaZoomScale(const QMatrix4x4& matrix);
// The point of the scene under a view point (the inverse applied).
[[nodiscard]] QPointF mediaZoomScenePoint(const QMatrix4x4& matrix, QPointF viewPoint);
// A size fitted into a box with "contain", centred.
[[nodiscard]] QRectF containRect(QSizeF content, QSizeF box);

} // namespace vesk
