#pragma once

#include "core/util/instant.h"

#include <optional>

namespace vesk {

class Clock;

// Decides when a publication shown on one screen has stayed visible long
// enough, without interruption, for its view to count. The owner calls
// update whenever its own visibility test is evaluated; there is no timer,
// so a view qualifies only inside an update call.
class ContinuousQualifiedViewTracker {
public:
    static constexpr qint64 kDefaultRequiredMicros = 1'000'000;

    struct ResetOptions {
        // Lets the same tracker qualify again.
        bool clearQualification = false;
    };

    // The clock serves updates that give no time; it must outlive the
    // tracker.
    explicit ContinuousQualifiedViewTracker(const Clock& clock, qint64 requiredVisibleMicros = kDefaultRequiredMicros);
    // On the system clock.
    ContinuousQualifiedViewTracker();

    // True exactly once: on the call that makes the view qualify.
    bool update(bool visible, std::optional<Instant> now = std::nullopt);
    void reset() { reset(ResetOptions{}); }
    void reset(ResetOptions options);

    [[nodiscard]] qint64 requiredVisibleMicros() const noexcept { return m_requiredMicros; }
    [[nodiscard]] const std::optional<Instant>& visibleSince() const noexcept { return m_visibleSince; }
    [[nodiscard]] bool qualified() const noexcept { return m_qualified; }

private:
    const Clock* m_clock;
    qint64 m_requiredMicros;
    std::optional<Instant> m_visibleSince;
    bool m_qualified = false;
};

} // namespace vesk
