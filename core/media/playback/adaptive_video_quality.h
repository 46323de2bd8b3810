#pragma once

#include "core/models/playback_variant.h"

#include <QString>

#include <optional>
#include <vector>

namespace vesk {

class VideoNetworkEstimate;

// The shorter side in pixels, else the number a label or id names, else
// what a known id stands for; ≤ 0 when not known.
[[nodiscard]] qint64 videoVariantEdge(const PlaybackVariant& variant);
// Expected bits per second: the file's average, else the declared bitrate
// plus audio, else an assumption by edge.
[[nodiscard]] qint64 videoVariantBitrate(const PlaybackVariant& variant, qint64 durationMs);
// An HLS or other adaptive rendition rather than one file.
[[nodiscard]] bool isAdaptiveVideoVariant(const PlaybackVariant& variant);
// Progressive variants with a known edge, ascending, one per edge.
[[nodiscard]] std::vector<PlaybackVariant> videoQualityLadder(const std::vector<PlaybackVariant>& variants);
// The highest rung within the target edge that a fresh estimate (bits per
// second) affords, or at most 1080 without one; else the lowest rung; none
// without a ladder.
[[nodiscard]] std::optional<PlaybackVariant> initialVideoVariant(const std::vector<PlaybackVariant>& variants,
                                                                 qint64 durationMs, std::optional<double> estimate,
                                                                 qint64 targetEdge);

// The quality of one clip player: where it starts, and when a playing clip
// steps down because its buffer runs thin or it stalls. It never steps up.
// Times are wall-clock milliseconds; positions media milliseconds.
class AdaptiveVideoQuality {
public:
    static constexpr qint64 kMinSampleWindowMs = 500;
    static constexpr qint64 kMaxSampleWindowMs = 6'000;
    static constexpr qint64 kNearEndMs = 1'200;
    static constexpr qint64 kFullyBufferedMs = 200;
    static constexpr qint64 kThinBufferMs = 1'600;
    static constexpr qint64 kStallMs = 800;
    static constexpr qint64 kSwitchSpacingMs = 2'500;
    static constexpr qint64 kDefaultTargetEdge = 1'080;

    struct Sample {
        qint64 bufferedEndMs = 0;
        QString source;
        qint64 durationMs = 0;
        bool isBuffering = false;
        // The player fetches the media itself over HTTPS.
        bool measurable = false;
        qint64 nowMs = 0;
        bool paused = false;
        qint64 positionMs = 0;
        bool seeking = false;
        std::vector<PlaybackVariant> variants;
    };

    // `estimate` must outlive this object.
    explicit AdaptiveVideoQuality(VideoNetworkEstimate& estimate) : m_estimate(estimate) {}

    [[nodiscard]] std::optional<PlaybackVariant> initial(const std::vector<PlaybackVariant>& variants,
                                                         qint64 durationMs, qint64 nowMs,
                                                         qint64 targetEdge = kDefaultTargetEdge) const;
    void sourceStarted(const QString& source, qint64 nowMs, qint64 bufferedEndMs);
    // The lower variant to switch to, or none.
    [[nodiscard]] std::optional<PlaybackVariant> observe(const Sample& sample);

private:
    VideoNetworkEstimate& m_estimate;
    std::optional<QString> m_source;
    std::optional<qint64> m_sampleAtMs;
    qint64 m_sampledBufferedEndMs = 0;
    std::optional<qint64> m_bufferingSinceMs;
    qint64 m_lastSwitchAtMs = -30'000;
};

} // namespace vesk
