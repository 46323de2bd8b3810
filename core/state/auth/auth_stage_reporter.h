#pragma once

#include "core/state/auth/auth_display_stage.h"

#include <QObject>

#include <functional>
#include <set>

namespace vesk {

class AsyncRuntime;
class StateHost;
class FrameClock;

// Reports each display stage of the sign-in road to the service once per
// sign-in, and only when it stayed on screen for a frame.
class AuthStageReporter {
public:
    // Without a frame clock (no window, as in the state's own tests) the
    // next turn of the event loop stands in for the next frame.
    AuthStageReporter(StateHost& host, FrameClock* frames, AsyncRuntime& runtime);
    AuthStageReporter(const AuthStageReporter&) = delete;
    AuthStageReporter& operator=(const AuthStageReporter&) = delete;

    // Synchronous; the report goes out after the next frame when `stillShown`
    // then answers true. Nothing without an installed backend binding.
    void recordAuthDisplayStage(AuthDisplayStage stage, std::function<bool()> stillShown);

    [[nodiscard]] const std::set<AuthDisplayStage>& reportedAuthStages() const noexcept { return m_reported; }
    // Every successful sign-in starts a new set.
    void clearReportedAuthStages() { m_reported.clear(); }

    static constexpr qint64 kReportTimeoutMicros = 3'000'000;

private:
    void reportAfterFrame(AuthDisplayStage stage, const std::function<bool()>& stillShown);

    StateHost& m_host;
    FrameClock* m_frames;
    AsyncRuntime& m_runtime;
    std::set<AuthDisplayStage> m_reported;
    // Frame callbacks are skipped once this reporter is gone.
    QObject m_frameContext;
};

} // namespace vesk
