#include "core/media/playback/adaptive_video_quality.h"

#include "core/media/video_network_estimate.h"

#include <QRegularExpression>

#include <algorithm>

namespace vesk {

namespace {

constexpr double kInitialEdgeSlack = 1.1;
constexpr double kInitialBitrateShare = 0.68;
constexpr double kStepDownBitrateShare = 0.7;
constexpr double kThinEstimateMargin = 1.1;
constexpr qint64 kAudioAllowance = 96'000;

qint64 edgeOfId(const QString& id)
{
    if (id == u"mobile_low") {
        return 360;
    }
    if (id == u"mobile_480") {
        return 480;
    }
    if (id == u"mobile_sd" || id == u"mobile_hd") {
        return 720;
    }
    if (id == u"feed_hd") {
        return 1080;
    }
    return 0;
}

bool isSourceId(const QString& id)
{
    return id == u"source" || id == u"source_copy" || id == u"original";
}

} // namespace

qint64 videoVariantEdge(const PlaybackVariant& variant)
{
    if (variant.width() > 0 && variant.height() > 0) {
        return std::min(variant.width(), variant.height());
    }
    static const QRegularExpression kEdge(QStringLiteral("(360|480|540|720|1080|1440|2160)p?"));
    const QRegularExpressionMatch match = kEdge.match(variant.label() + u' ' + variant.id());
    if (match.hasMatch()) {
        return match.captured(1).toLongLong();
    }
    if (const qint64 known = edgeOfId(variant.id()); known > 0) {
        return known;
    }
    return variant.width();
}

qint64 videoVariantBitrate(const PlaybackVariant& variant, qint64 durationMs)
{
    if (durationMs > 0 && variant.sizeBytes() > 0) {
        // Ceiling of size × 8000 / duration, in integers.
        const qint64 bits = variant.sizeBytes() * 8'000;
        return bits / durationMs + (bits % durationMs != 0 ? 1 : 0);
    }
    if (variant.bitrate() > 0) {
        return variant.bitrate() + kAudioAllowance;
    }
    const qint64 edge = videoVariantEdge(variant);
    if (edge <= 360) {
        return 650'000;
    }
    if (edge <= 480) {
        return 1'050'000;
    }
    if (edge <= 720) {
        return 1'900'000;
    }
    return 3'600'000;
}

bool isAdaptiveVideoVariant(const PlaybackVariant& variant)
{
    const QString text = (variant.id() + u' ' + variant.url()).toLower();
    return text.contains(u".m3u8") || text.contains(u"adaptive") || text.contains(u"hls");
}

std::vector<PlaybackVariant> videoQualityLadder(const std::vector<PlaybackVariant>& variants)
{
    std::vector<PlaybackVariant> kept;
    for (const PlaybackVariant& variant : variants) {
        if (variant.id() != u"auto" && !variant.url().trimmed().isEmpty() && !isAdaptiveVideoVariant(variant)
            && videoVariantEdge(variant) > 0) {
            kept.push_back(variant);
        }
    }
    if (std::any_of(kept.begin(), kept.end(), [](const PlaybackVariant& v) { return !isSourceId(v.id()); })) {
        std::erase_if(kept, [](const PlaybackVariant& v) { return isSourceId(v.id()); });
    }
    std::stable_sort(kept.begin(), kept.end(), [](const PlaybackVariant& a, const PlaybackVariant& b) {
        const qint64 edgeA = videoVariantEdge(a);
        const qint64 edgeB = videoVariantEdge(b);
        if (edgeA != edgeB) {
            return edgeA < edgeB;
        }
        if (a.sizeBytes() > 0 && b.sizeBytes() > 0 && a.sizeBytes() != b.sizeBytes()) {
            return a.sizeBytes() < b.sizeBytes();
        }
        if (a.bitrate() > 0 && b.bitrate() > 0 && a.bitrate() != b.bitrate()) {
            return a.bitrate() < b.bitrate();
        }
        return a.id() < b.id();
    });
    std::vector<PlaybackVariant> ladder;
    for (const PlaybackVariant& variant : kept) {
        if (ladder.empty() || videoVariantEdge(ladder.back()) != videoVariantEdge(variant)) {
            ladder.push_back(variant);
        }
    }
    return ladder;
}

std::optional<PlaybackVariant> initialVideoVariant(const std::vector<PlaybackVariant>& variants, qint64 durationMs,
                                                   std::optional<double> estimate, qint64 targetEdge)
{
    const std::vector<PlaybackVariant> ladder = videoQualityLadder(variants);
    if (ladder.empty()) {
        return std::nullopt;
    }
    const double edgeLimit = double(std::clamp<qint64>(targetEdge, 360, 2160)) * kInitialEdgeSlack;
    const PlaybackVariant* answer = &ladder.front();
    for (const PlaybackVariant& rung : ladder) {
        const qint64 edge = videoVariantEdge(rung);
        if (double(edge) > edgeLimit) {
            continue;
        }
        const bool affordable = estimate
            ? double(videoVariantBitrate(rung, durationMs)) <= kInitialBitrateShare * *estimate
            : edge <= AdaptiveVideoQuality::kDefaultTargetEdge;
        if (affordable) {
            answer = &rung;
        }
    }
    return *answer;
}

std::optional<PlaybackVariant> AdaptiveVideoQuality::initial(const std::vector<PlaybackVariant>& variants,
                                                             qint64 durationMs, qint64 nowMs, qint64 targetEdge) const
{
    return initialVideoVariant(variants, durationMs, m_estimate.fresh(nowMs), targetEdge);
}

void AdaptiveVideoQuality::sourceStarted(const QString& source, qint64 nowMs, qint64 bufferedEndMs)
{
    m_source = source;
    m_sampleAtMs = nowMs;
    m_sampledBufferedEndMs = bufferedEndMs;
    m_lastSwitchAtMs = nowMs;
    m_bufferingSinceMs.reset();
}

std::optional<PlaybackVariant> AdaptiveVideoQuality::observe(const Sample& sample)
{
    const std::vector<PlaybackVariant> ladder = videoQualityLadder(sample.variants);
    const auto playing = std::find_if(ladder.begin(), ladder.end(),
                                      [&](const PlaybackVariant& rung) { return rung.id() == sample.source; });
    if (playing == ladder.end() || sample.durationMs <= 0 || ladder.size() < 2) {
        return std::nullopt;
    }
    if (m_source != sample.source || !m_sampleAtMs) {
        sourceStarted(sample.source, sample.nowMs, sample.bufferedEndMs);
    }
    const qint64 elapsed = sample.nowMs - *m_sampleAtMs;
    if (sample.paused || sample.seeking || elapsed < 0 || sample.bufferedEndMs < m_sampledBufferedEndMs) {
        m_sampleAtMs = sample.nowMs;
        m_sampledBufferedEndMs = sample.bufferedEndMs;
        m_bufferingSinceMs.reset();
        return std::nullopt;
    }
    const qint64 playingBitrate = videoVariantBitrate(*playing, sample.durationMs);
    if (elapsed >= kMinSampleWindowMs) {
        const qint64 gain = sample.bufferedEndMs - m_sampledBufferedEndMs;
        if (sample.measurable && elapsed <= kMaxSampleWindowMs && gain > 0) {
            m_estimate.record(sample.nowMs, double(gain) * double(playingBitrate) / double(elapsed));
        }
        m_sampleAtMs = sample.nowMs;
        m_sampledBufferedEndMs = sample.bufferedEndMs;
    }
    const bool nearEnd = sample.durationMs - sample.positionMs < kNearEndMs;
    if (sample.isBuffering && !nearEnd) {
        if (!m_bufferingSinceMs) {
            m_bufferingSinceMs = sample.nowMs;
        }
    } else {
        m_bufferingSinceMs.reset();
    }
    const bool stalled = m_bufferingSinceMs && sample.nowMs - *m_bufferingSinceMs >= kStallMs;
    const std::optional<double> estimate = m_estimate.fresh(sample.nowMs);
    const qint64 ahead = std::max<qint64>(0, sample.bufferedEndMs - sample.positionMs);
    const bool thin = sample.bufferedEndMs < sample.durationMs - kFullyBufferedMs && !nearEnd && ahead < kThinBufferMs
        && estimate && *estimate < kThinEstimateMargin * double(playingBitrate);
    if (!(stalled || thin) || playing == ladder.begin() || sample.nowMs - m_lastSwitchAtMs < kSwitchSpacingMs) {
        return std::nullopt;
    }
    auto target = playing - 1;
    while (target != ladder.begin() && estimate
           && double(videoVariantBitrate(*target, sample.durationMs)) > kStepDownBitrateShare * *estimate) {
        --target;
    }
    m_lastSwitchAtMs = sample.nowMs;
    return *target;
}

} // namespace vesk
