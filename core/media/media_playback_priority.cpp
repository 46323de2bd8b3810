#include "core/media/media_playback_priority.h"

#include "core/util/async/one_shot.h"

#include <optional>

namespace vesk {

struct MediaPlaybackPriority::State {
    int activeForegroundReads = 0;
    int urgentDownloads = 0;
    int backgroundDepth = 0;
    // Exists while a foreground read is active; replaced on every change.
    std::optional<OneShot<void>> changeSignal;

    void signal()
    {
        std::optional<OneShot<void>> previous = std::move(changeSignal);
        changeSignal.reset();
        if (activeForegroundReads >= 1) {
            changeSignal.emplace();
        }
        if (previous) {
            previous->complete();
        }
    }
};

namespace {

MediaPlaybackPriority::Release onceOnly(std::shared_ptr<MediaPlaybackPriority::State> state,
                                        void (*release)(MediaPlaybackPriority::State&))
{
    auto released = std::make_shared<bool>(false);
    return [state, released, release] {
        if (*released) {
            return;
        }
        *released = true;
        release(*state);
    };
}

QCoro::Task<void> waitWhileForeground(std::shared_ptr<MediaPlaybackPriority::State> state, bool background)
{
    while (background && state->activeForegroundReads > 0 && state->urgentDownloads == 0) {
        if (!state->changeSignal) {
            state->changeSignal.emplace();
        }
        const OneShot<void> signal = *state->changeSignal;
        co_await signal.wait();
    }
}

} // namespace

MediaPlaybackPriority::MediaPlaybackPriority() : m_state(std::make_shared<State>()) {}

MediaPlaybackPriority::BackgroundEntry::BackgroundEntry(State& state) : m_state(state)
{
    ++m_state.backgroundDepth;
}

MediaPlaybackPriority::BackgroundEntry::~BackgroundEntry()
{
    --m_state.backgroundDepth;
}

MediaPlaybackPriority::Release MediaPlaybackPriority::acquire()
{
    State& state = *m_state;
    ++state.activeForegroundReads;
    if (!state.changeSignal) {
        state.changeSignal.emplace();
    }
    return onceOnly(m_state, [](State& s) {
        --s.activeForegroundReads;
        if (s.activeForegroundReads == 0) {
            s.signal();
        }
    });
}

MediaPlaybackPriority::Release MediaPlaybackPriority::urgentDownload()
{
    ++m_state->urgentDownloads;
    m_state->signal();
    return onceOnly(m_state, [](State& s) {
        --s.urgentDownloads;
        s.signal();
    });
}

bool MediaPlaybackPriority::isBackground() const noexcept
{
    return m_state->backgroundDepth > 0;
}

QCoro::Task<void> MediaPlaybackPriority::waitBeforeBackgroundRead()
{
    return waitWhileForeground(m_state, isBackground());
}

int MediaPlaybackPriority::activeForegroundReads() const noexcept
{
    return m_state->activeForegroundReads;
}

int MediaPlaybackPriority::urgentDownloads() const noexcept
{
    return m_state->urgentDownloads;
}

} // namespace vesk
