#pragma once

#include <QtGlobal>

#include <optional>

namespace vesk {

// The throughput estimate that chooses video qualities: two numbers, fed by
// transfer probes and player buffering samples, read only while fresh. It
// rises slowly and falls fast. One per process (the media runtime's); it
// outlives sign-outs.
class VideoNetworkEstimate {
public:
    static constexpr qint64 kFreshMs = 45'000;
    static constexpr double kMinSample = 16'000;
    static constexpr double kRiseWeight = 0.2;
    static constexpr double kFallWeight = 0.55;

    // One sample in bits per second taken at `nowMs` (wall-clock ms); not
    // finite or below the smallest sample, it is ignored.
    void record(qint64 nowMs, double sample);
    // The value when fresh at `nowMs`, else none.
    [[nodiscard]] std::optional<double> fresh(qint64 nowMs) const;

    [[nodiscard]] std::optional<double> bitsPerSecond() const noexcept { return m_bitsPerSecond; }
    [[nodiscard]] std::optional<qint64> updatedAtMs() const noexcept { return m_updatedAtMs; }

private:
    std::optional<double> m_bitsPerSecond;
    std::optional<qint64> m_updatedAtMs;
};

} // namespace vesk
