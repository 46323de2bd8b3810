#include "app/release_diagnostics.h"

#include "app/app_log.h"
#include "app/release_diagnostics_log.h"
#include "core/storage/preferences_store.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/timer_source.h"
#include "core/util/clock.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace vesk {

struct LocalReleaseDiagnostics::State {
    State(PreferencesProvider provider, const Clock& clock, TimerSource& timers)
        : preferences(std::move(provider)), clock(clock), timers(timers)
    {
    }

    PreferencesProvider preferences;
    const Clock& clock;
    TimerSource& timers;
    // In the order codes were first counted since the last write.
    QList<ReleaseDiagnosticCount> pending;
    TimerHandle timer;
    std::optional<OneShot<void>> inFlight;
    quint64 writeId = 0;
};

namespace {

using State = LocalReleaseDiagnostics::State;

QCoro::Task<void> writeSnapshot(std::shared_ptr<State> state, QList<ReleaseDiagnosticCount> snapshot)
{
    QCoro::Task<std::shared_ptr<PreferencesStore>> opening = state->preferences();
    const std::shared_ptr<PreferencesStore> preferences = co_await opening;
    if (!preferences) {
        co_return;
    }
    const QString key(LocalReleaseDiagnostics::kPreferenceKey);
    const QString merged = mergeReleaseDiagnostics(preferences->getString(key).value_or(QString()), snapshot,
                                                   state->clock.now());
    if (!preferences->setString(key, merged)) {
        qCWarning(lcApp) << "The release diagnostics were not saved";
    }
}

OneShot<void> startFlush(const std::shared_ptr<State>& state);

// Never throws, so it may run with nobody awaiting it.
QCoro::Task<void> runWrite(std::shared_ptr<State> state, QList<ReleaseDiagnosticCount> snapshot, OneShot<void> done,
                           quint64 id)
{
    try {
        co_await writeSnapshot(state, std::move(snapshot));
    } catch (...) {
        // The snapshot's counts are lost; later events are counted as usual.
    }
    if (state->writeId == id) {
        state->inFlight.reset();
    }
    // Before the write's awaiters resume, as the write's own end handler.
    if (!state->pending.isEmpty()) {
        (void)startFlush(state);
    }
    done.complete();
}

OneShot<void> startFlush(const std::shared_ptr<State>& state)
{
    state->timer.cancel();
    if (state->inFlight) {
        return *state->inFlight;
    }
    OneShot<void> write;
    if (state->pending.isEmpty()) {
        write.complete();
        return write;
    }
    QList<ReleaseDiagnosticCount> snapshot = std::exchange(state->pending, {});
    state->inFlight = write;
    const quint64 id = ++state->writeId;
    (void)runWrite(state, std::move(snapshot), write, id);
    return write;
}

} // namespace

LocalReleaseDiagnostics::LocalReleaseDiagnostics(PreferencesProvider preferences, const Clock& clock, TimerSource& timers)
    : m_state(std::make_shared<State>(std::move(preferences), clock, timers))
{
}

LocalReleaseDiagnostics::~LocalReleaseDiagnostics()
{
    m_state->timer.cancel();
}

void LocalReleaseDiagnostics::record(ReleaseDiagnosticCode code) noexcept
{
    State& state = *m_state;
    auto counted = std::find_if(state.pending.begin(), state.pending.end(),
                                [code](const ReleaseDiagnosticCount& item) { return item.code == code; });
    if (counted == state.pending.end()) {
        state.pending.append(ReleaseDiagnosticCount{code, 1});
    } else {
        counted->count = std::min(counted->count + 1, kMaxCount);
    }
    if (!state.timer.isPending()) {
        state.timer = state.timers.schedule(kFlushDelayMicros, [weak = std::weak_ptr<State>(m_state)] {
            if (const std::shared_ptr<State> alive = weak.lock()) {
                alive->timer = TimerHandle();
                (void)startFlush(alive);
            }
        });
    }
}

QCoro::Task<void> LocalReleaseDiagnostics::flush()
{
    return startFlush(m_state).wait();
}

} // namespace vesk
