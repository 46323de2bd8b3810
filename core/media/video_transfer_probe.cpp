#include "core/media/video_transfer_probe.h"

#include "core/media/video_network_estimate.h"

namespace vesk {

VideoTransferProbe::VideoTransferProbe(VideoNetworkEstimate& estimate, WallClock clock)
    : m_estimate(estimate), m_clock(std::move(clock))
{
}

bool VideoTransferProbe::continuesWindow(std::optional<qint64> previous, qint64 nowMs) const
{
    return m_windowStartMs && previous && nowMs >= *previous && nowMs - *previous <= kMaxGapMs;
}

void VideoTransferProbe::addBytes(qint64 count, qint64 nowMs)
{
    if (count <= 0) {
        return;
    }
    const std::optional<qint64> previous = m_lastChunkAtMs;
    m_lastChunkAtMs = nowMs;
    if (!continuesWindow(previous, nowMs)) {
        m_windowStartMs = nowMs;
        m_windowBytes = 0;
        return;
    }
    m_windowBytes += count;
    if (nowMs - *m_windowStartMs >= kFlowWindowMs && m_windowBytes >= kWindowBytes) {
        record(nowMs);
    }
}

void VideoTransferProbe::finish(qint64 nowMs)
{
    if (continuesWindow(m_lastChunkAtMs, nowMs) && nowMs - *m_windowStartMs >= kEndWindowMs
        && m_windowBytes >= kWindowBytes) {
        record(nowMs);
    }
}

void VideoTransferProbe::record(qint64 nowMs)
{
    const qint64 span = nowMs - *m_windowStartMs;
    if (span > 0) {
        m_estimate.record(nowMs, double(m_windowBytes) * 8'000.0 / double(span));
    }
    m_windowStartMs = nowMs;
    m_windowBytes = 0;
}

} // namespace vesk
