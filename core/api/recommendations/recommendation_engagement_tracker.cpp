#include "core/api/recommendations/recommendation_engagement_tracker.h"

#include "core/util/clock.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr qint64 kMaxSampleGapMs = 500;
constexpr qint64 kMaxAdvanceMs = 1'000;
constexpr qint64 kAdvanceSlackMs = 400;
constexpr qint64 kMinEngagedMs = 250;
constexpr qint64 kPeriodMs = 12'000;
constexpr qint64 kLeavingStepMs = 1'000;
constexpr qint64 kSkipBelowMs = 1'800;
constexpr qint64 kMinResultMs = 1'000;
constexpr int kMaxResults = 3;

} // namespace

RecommendationEngagementTracker::RecommendationEngagementTracker(const Clock& clock) : m_clock(clock) {}

void RecommendationEngagementTracker::sample(bool engaged, qint64 mediaDurationMs, std::optional<Instant> now,
                                             std::optional<qint64> playbackPositionMs)
{
    const Instant at = now.value_or(m_clock.now());
    const qint64 elapsed = m_lastSample ? (at.micros() - m_lastSample->micros()) / 1000 : -1;
    const bool counts = engaged && m_lastEngaged && m_lastSample && elapsed >= 0 && elapsed <= kMaxSampleGapMs;
    if (!counts) {
        m_wallSincePositionMovedMs = 0;
    } else if (!playbackPositionMs) {
        m_engagedMs += elapsed;
        m_wallSincePositionMovedMs = 0;
    } else if (m_lastPositionMs) {
        m_wallSincePositionMovedMs += elapsed;
        const qint64 advance = *playbackPositionMs - *m_lastPositionMs;
        if (advance > 0 && advance <= kMaxAdvanceMs && advance <= m_wallSincePositionMovedMs + kAdvanceSlackMs) {
            m_engagedMs += std::min(advance, m_wallSincePositionMovedMs);
        }
        if (advance != 0) {
            m_wallSincePositionMovedMs = 0;
        }
    }
    m_lastSample = at;
    m_lastEngaged = engaged;
    m_lastPositionMs = playbackPositionMs;
    if (engaged && mediaDurationMs > 0) {
        m_mediaDurationMs = mediaDurationMs;
    }
}

std::optional<RecommendationEngagement> RecommendationEngagementTracker::take(bool allowSkip, bool leaving)
{
    if (m_emitted >= kMaxResults || m_engagedMs < kMinEngagedMs) {
        return std::nullopt;
    }
    const qint64 grown = m_engagedMs - m_engagedAtLastResult;
    if (!leaving && grown < kPeriodMs) {
        return std::nullopt;
    }
    if (leaving && m_emitted > 0 && grown < kLeavingStepMs) {
        return std::nullopt;
    }
    const double ratio
        = m_mediaDurationMs > 0 ? std::clamp(double(m_engagedMs) / double(m_mediaDurationMs), 0.0, 1.0) : 0.0;
    const bool skip = allowSkip && m_emitted == 0 && m_engagedMs < kSkipBelowMs;
    if (!skip && m_engagedMs < kMinResultMs) {
        return std::nullopt;
    }
    m_engagedAtLastResult = m_engagedMs;
    ++m_emitted;
    const QString type = skip ? QStringLiteral("skip")
                              : (ratio >= 0.9 ? QStringLiteral("complete") : QStringLiteral("dwell"));
    return RecommendationEngagement{type, m_engagedMs, m_mediaDurationMs, ratio};
}

} // namespace vesk
