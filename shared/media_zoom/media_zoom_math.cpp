#include "shared/media_zoom/media_zoom_math.h"

#include <QVector3D>

#include <algorithm>
#include <cmath>

namespace vesk {

QMatrix4x4 mediaZoomTransform(QPointF p, QPointF f, double s)
{
    QMatrix4x4 m;
    m.translate(float(f.x() - s * p.x()), float(f.y() - s * p.y()));
    m.scale(float(s), float(s), float(s));
    return m;
}

QMatrix4x4 mediaZoomMatrix(QPointF p, double s)
{
    return mediaZoomTransform(p, p, s);
}

double mediaZoomScale(const QMatrix4x4& matrix)
{
    double largest = 0;
    for (int axis = 0; axis < 3; ++axis) {
        largest = std::max(largest, double(matrix.column(axis).toVector3D().length()));
    }
    return largest;
}

QPointF mediaZoomScenePoint(const QMatrix4x4& matrix, QPointF viewPoint)
{
    bool invertible = false;
    const QMatrix4x4 inverse = matrix.inverted(&invertible);
    return invertible ? inverse.map(viewPoint) : viewPoint;
}

QRectF containRect(QSizeF content, QSizeF box)
{
    if (content.isEmpty() || box.isEmpty()) {
        return QRectF(QPointF(box.width() / 2, box.height() / 2), QSizeF());
    }
    const double scale = std::min(box.width() / content.width(), box.height() / content.height());
    const QSizeF fitted = content * scale;
    return QRectF(QPointF((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted);
}

} // namespace vesk
