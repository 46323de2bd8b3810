#pragma once

#include "core/util/instant.h"

#include <QString>

#include <optional>

namespace vesk {

class Clock;

// One engagement result for a shown item: "skip", "dwell" or "complete".
struct RecommendationEngagement {
    QString eventType;
    qint64 engagedMs = 0;
    qint64 mediaDurationMs = 0;
    double completionRatio = 0;
};

// Turns the periodic playback samples of one shown item into at most three
// engagement results. Time is credited only while the item really plays:
// no gaps over 500 ms, no position jumps, no faster than the wall clock.
class RecommendationEngagementTracker {
public:
    explicit RecommendationEngagementTracker(const Clock& clock);

    // `engaged`: playing, visible, in the foreground and not buffering.
    void sample(bool engaged, qint64 mediaDurationMs = 0, std::optional<Instant> now = std::nullopt,
                std::optional<qint64> playbackPositionMs = std::nullopt);
    [[nodiscard]] std::optional<RecommendationEngagement> take(bool allowSkip = false, bool leaving = false);

    [[nodiscard]] qint64 engagedMs() const noexcept { return m_engagedMs; }
    [[nodiscard]] int emitted() const noexcept { return m_emitted; }

private:
    const Clock& m_clock;
    std::optional<Instant> m_lastSample;
    bool m_lastEngaged = false;
    qint64 m_engagedMs = 0;
    qint64 m_engagedAtLastResult = 0;
    int m_emitted = 0;
    qint64 m_mediaDurationMs = 0;
    std::optional<qint64> m_lastPositionMs;
    qint64 m_wallSincePositionMovedMs = 0;
};

} // namespace vesk
