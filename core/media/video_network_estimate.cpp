#include "core/media/video_network_estimate.h"

#include <cmath>

namespace vesk {

void VideoNetworkEstimate::record(qint64 nowMs, double sample)
{
    if (!std::isfinite(sample) || sample < kMinSample) {
        return;
    }
    const std::optional<double> current = fresh(nowMs);
    double next = sample;
    if (current) {
        const double weight = sample >= *current ? kRiseWeight : kFallWeight;
        next = *current * (1 - weight) + sample * weight;
    }
    m_bitsPerSecond = next;
    m_updatedAtMs = nowMs;
}

std::optional<double> VideoNetworkEstimate::fresh(qint64 nowMs) const
{
    if (!m_bitsPerSecond || !m_updatedAtMs || nowMs < *m_updatedAtMs || nowMs - *m_updatedAtMs > kFreshMs) {
        return std::nullopt;
    }
    return m_bitsPerSecond;
}

} // namespace vesk
