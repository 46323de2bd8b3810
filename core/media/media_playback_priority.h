#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace vesk {

// Holds background media downloads back while foreground reads (lease GETs
// of what is shown or played) are open, unless a download the user waits
// for is running. One instance per application, injected where it is used;
// event-loop thread only.
//
// The background mark covers what a body passed to background() starts
// before its first suspension (tasks start eagerly). Code that resumes
// later and starts another background read wraps that read in background()
// again.
class MediaPlaybackPriority {
public:
    // Ends what it counts; calls after the first do nothing.
    using Release = std::function<void()>;

    MediaPlaybackPriority();

    [[nodiscard]] Release acquire();
    [[nodiscard]] Release urgentDownload();

    template<typename T>
    [[nodiscard]] QCoro::Task<T> background(std::function<QCoro::Task<T>()> body);

    [[nodiscard]] bool isBackground() const noexcept;
    // Inside a background context: waits while foreground reads are active
    // and no urgent download is pending. Elsewhere it completes at once.
    [[nodiscard]] QCoro::Task<void> waitBeforeBackgroundRead();

    [[nodiscard]] int activeForegroundReads() const noexcept;
    [[nodiscard]] int urgentDownloads() const noexcept;

    struct State;

private:
    // Marks the synchronous start of a body.
    class BackgroundEntry {
    public:
        explicit BackgroundEntry(State& state);
        ~BackgroundEntry();
        BackgroundEntry(const BackgroundEntry&) = delete;
        BackgroundEntry& operator=(const BackgroundEntry&) = delete;

    private:
        State& m_state;
    };

    std::shared_ptr<State> m_state;
};

template<typename T>
QCoro::Task<T> MediaPlaybackPriority::background(std::function<QCoro::Task<T>()> body)
{
    std::optional<QCoro::Task<T>> task;
    {
        BackgroundEntry entry(*m_state);
        task.emplace(body());
    }
    if constexpr (std::is_void_v<T>) {
        co_await std::move(*task);
    } else {
        co_return co_await std::move(*task);
    }
}

} // namespace vesk
