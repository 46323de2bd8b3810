#pragma once

#include <QString>

#include <optional>

namespace vesk {

// The optional figures of one recommendation event; zero, empty or absent
// say nothing.
struct RecommendationEventExtras {
    QString candidateSource{};
    double completionRatio = 0;
    qint64 dwellMs = 0;
    qint64 firstFrameMs = 0;
    qint64 foregroundMs = 0;
    qint64 mediaDurationMs = 0;
    bool playbackError = false;
    std::optional<qint64> position{};
    qint64 rebufferMs = 0;
    double visibleFraction = 0;
    qint64 visibleMs = 0;
};

// The playback figures an exposure passes on.
struct RecommendationExposureExtras {
    double completionRatio = 0;
    qint64 firstFrameMs = 0;
    qint64 mediaDurationMs = 0;
    qint64 rebufferMs = 0;
};

// "home", "catalog" or "shorts" (trimmed, any case), else `fallback` as it is.
[[nodiscard]] QString recommendationSurface(const QString& value, const QString& fallback);

} // namespace vesk
