#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace vesk {
class BinaryMessenger;
}

namespace vesk::video_editor {

class VideoEditorOperations;

struct VideoEditorChannelOptions {
    // The work the jobs run; shared with workers that outlive the channel.
    std::shared_ptr<VideoEditorOperations> operations;
    // Asks the dispatcher's thread to run deliver soon; called from a worker
    // with the queue's lock held, so it must not wait. Empty: a queued call
    // on the dispatcher. A wake-up that is lost is covered by the backstop.
    std::function<void(QObject* dispatcher, std::function<void()> deliver)> postWakeUp;
    // How often finished jobs are collected without a wake-up.
    std::chrono::milliseconds backstop{100};
    // False stands for a dispatcher that could not be made: every method
    // then answers "video_editor_unavailable" after the identifier check.
    bool dispatcherAvailable = true;
    // Runs work on a new detached thread; throws std::system_error when no
    // thread can start. Empty: std::thread.
    std::function<void(std::function<void()> work)> startThread;
    // How long the end of the channel waits for queued removals.
    std::chrono::milliseconds removalExitWait{3000};
};

// Finished jobs the window thread took up, by what woke it.
struct VideoEditorDeliveries {
    std::uint64_t byWakeUp = 0;
    std::uint64_t byBackstop = 0;
};

// Serves "tolvane/video_editor" on the thread that makes it (the window
// thread): checks each call in a fixed order, runs each job on a worker
// thread of its own in a private work directory, at most one undelivered
// export and one undelivered thumbnails job at a time, and answers every
// call on the window thread. Failed and cancelled jobs lose their files
// before they are answered; delivered thumbnails when released, delivered
// exports when discarded, and whatever is still held when the channel ends.
class VideoEditorChannel {
public:
    VideoEditorChannel(BinaryMessenger& messenger, VideoEditorChannelOptions options);
    // Shuts down, then waits a bounded time for queued removals.
    ~VideoEditorChannel();
    VideoEditorChannel(const VideoEditorChannel&) = delete;
    VideoEditorChannel& operator=(const VideoEditorChannel&) = delete;

    // Removes the call handler, answers every undelivered call "cancelled"
    // and has every file still held deleted. Running workers delete their
    // own directories when they end. Idempotent.
    void shutdown();

    [[nodiscard]] VideoEditorDeliveries deliveries() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace vesk::video_editor
