#include "shared/media_zoom/media_zoom_controller.h"

#include "shared/media_zoom/media_zoom_math.h"

namespace vesk {

void MediaZoomController::setMatrix(const QMatrix4x4& matrix)
{
    if (m_matrix != matrix) {
        m_matrix = matrix;
        Q_EMIT matrixChanged();
    }
}

double MediaZoomController::scale() const
{
    return mediaZoomScale(m_matrix);
}

} // namespace vesk
