#pragma once

#include "app/release_diagnostic_code.h"

#include <QLatin1StringView>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

class Clock;
class PreferencesStore;
class TimerSource;

// Counts failures by code in memory and writes them, about a second after
// the first of a burst, as per-minute entries of the device-wide preference
// kPreferenceKey. Nothing is ever sent anywhere. Event-loop thread only;
// the clock and the timer source must outlive this object and its writes.
class LocalReleaseDiagnostics {
public:
    static constexpr QLatin1StringView kPreferenceKey{"vesk_release_diagnostics_v1"};
    static constexpr qint64 kFlushDelayMicros = 1'000'000;
    static constexpr int kMaxCount = 100000;

    // Opens the preferences store for a write; may throw.
    using PreferencesProvider = std::function<QCoro::Task<std::shared_ptr<PreferencesStore>>()>;

    LocalReleaseDiagnostics(PreferencesProvider preferences, const Clock& clock, TimerSource& timers);
    ~LocalReleaseDiagnostics();
    LocalReleaseDiagnostics(const LocalReleaseDiagnostics&) = delete;
    LocalReleaseDiagnostics& operator=(const LocalReleaseDiagnostics&) = delete;

    // Counts one event (at most kMaxCount per code and write) and arms the
    // flush timer when it is not armed. Never touches storage.
    void record(ReleaseDiagnosticCode code) noexcept;

    // Writes what is pending, or joins the write in flight (whose follow-up
    // then writes what was counted meanwhile). Never fails: a failed write
    // loses its counts.
    [[nodiscard]] QCoro::Task<void> flush();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace vesk
