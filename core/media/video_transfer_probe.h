#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace vesk {

class VideoNetworkEstimate;

// Measures one video body as it flows: chunks that arrive close together
// form a window, and a window long and full enough becomes one throughput
// sample. The chunk that opens a window is not counted (its bytes may have
// waited in buffers). Holds no data; constant work per chunk.
class VideoTransferProbe {
public:
    static constexpr qint64 kMaxGapMs = 1'500;
    static constexpr qint64 kFlowWindowMs = 250;
    static constexpr qint64 kEndWindowMs = 40;
    static constexpr qint64 kWindowBytes = 65'536;

    // Wall-clock milliseconds since the epoch.
    using WallClock = std::function<qint64()>;

    // `estimate` must outlive the probe.
    VideoTransferProbe(VideoNetworkEstimate& estimate, WallClock clock);

    void addBytes(qint64 count, qint64 nowMs);
    void finish(qint64 nowMs);
    [[nodiscard]] qint64 now() const { return m_clock(); }

private:
    [[nodiscard]] bool continuesWindow(std::optional<qint64> previous, qint64 nowMs) const;
    void record(qint64 nowMs);

    VideoNetworkEstimate& m_estimate;
    WallClock m_clock;
    std::optional<qint64> m_windowStartMs;
    std::optional<qint64> m_lastChunkAtMs;
    qint64 m_windowBytes = 0;
};

} // namespace vesk
