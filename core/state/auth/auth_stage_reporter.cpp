#include "core/state/auth/auth_stage_reporter.h"

#include "core/api/routes/backend_route_state.h"
#include "core/api/tolvane_api.h"
#include "core/state/host/state_host.h"
#include "core/util/async/frame_clock.h"
#include "core/util/async/next_turn.h"
#include "core/util/async/spawn.h"

namespace vesk {
namespace {

QCoro::Task<void> sendStageReport(std::shared_ptr<TolvaneApi> api, QString stage)
{
    JsonObject body{{QStringLiteral("stage"), stage}};
    try {
        QCoro::Task<JsonObject> request =
            api->postJson(QStringLiteral("/auth/flow-stage/"), std::move(body), AuthStageReporter::kReportTimeoutMicros);
        co_await std::move(request);
    } catch (...) {
        // Best effort: the answer and every failure are ignored.
    }
}

} // namespace

AuthStageReporter::AuthStageReporter(StateHost& host, FrameClock* frames, AsyncRuntime& runtime)
    : m_host(host), m_frames(frames), m_runtime(runtime)
{
}

void AuthStageReporter::recordAuthDisplayStage(AuthDisplayStage stage, std::function<bool()> stillShown)
{
    const std::shared_ptr<TolvaneApi>& api = m_host.api();
    if (m_host.isDisposed() || !api || !api->backendRouteState().binding || m_reported.contains(stage)) {
        return;
    }
    auto report = [this, stage, stillShown = std::move(stillShown)] { reportAfterFrame(stage, stillShown); };
    if (m_frames) {
        m_frames->afterNextFrame(&m_frameContext, std::move(report));
    } else {
        postNextTurn(&m_frameContext, std::move(report));
    }
}

void AuthStageReporter::reportAfterFrame(AuthDisplayStage stage, const std::function<bool()>& stillShown)
{
    if (m_host.isDisposed() || (stillShown && !stillShown())) {
        return;
    }
    // Several callbacks of one stage may come due together; the first sends.
    if (!m_reported.insert(stage).second) {
        return;
    }
    spawn(m_runtime, sendStageReport(m_host.api(), authDisplayStageName(stage)));
}

} // namespace vesk
