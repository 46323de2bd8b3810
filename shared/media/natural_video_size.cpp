#include "shared/media/natural_video_size.h"

#include <cmath>

namespace vesk {

bool NaturalVideoSize::valid(QSizeF size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0;
}

void NaturalVideoSize::report(QSizeF size)
{
    if (!valid(size) || m_reported == size || m_pending == size) {
        return;
    }
    m_pending = size;
    // Reports arrive while building: the change waits for the frame's end.
    m_afterFrame([this, size] {
        if (m_mounted && m_pending == size) {
            m_reported = size;
            m_pending.reset();
            ++m_rebuilds;
        }
    });
}

void NaturalVideoSize::setHint(QSizeF hint)
{
    m_hint = hint;
    m_reported.reset();
    m_pending.reset();
}

double NaturalVideoSize::aspectRatio(double fallback) const
{
    if (m_reported) {
        return m_reported->width() / m_reported->height();
    }
    if (valid(m_hint)) {
        return m_hint.width() / m_hint.height();
    }
    return fallback;
}

} // namespace vesk
