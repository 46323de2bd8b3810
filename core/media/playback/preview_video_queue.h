#pragma once

#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

class TimerSource;
class VideoController;

// The process's one queue through which inline previews get their players
// prepared: at most 3 started players while a foreground one waits, 2 for
// background work, the preview on screen first, warm-up anchors next; a
// background player is asked to give way under pressure, a preparation
// gives up after 12 s and every controller is disposed once. Controllers
// are known by identity and never kept alive; one destroyed without
// disposal counts as disposed. Event loop only.
class PreviewVideoQueue {
public:
    using Predicate = std::function<bool()>;

    static constexpr int kForegroundLimit = 3;
    static constexpr int kBackgroundLimit = 2;
    static constexpr qint64 kDeadlineMicros = 12'000'000;

    // The timers must outlive the queue.
    explicit PreviewVideoQueue(TimerSource& timers);
    ~PreviewVideoQueue();
    PreviewVideoQueue(const PreviewVideoQueue&) = delete;
    PreviewVideoQueue& operator=(const PreviewVideoQueue&) = delete;

    // Completes once the controller is initialised, or fails. Another
    // registration of the same controller keeps its place and shares the
    // first one's result.
    [[nodiscard]] QCoro::Task<void> initializePreviewVideo(VideoController* controller, Predicate isWanted,
                                                           Predicate isForeground, Predicate isWarmupAnchor = {},
                                                           Predicate releaseForPressure = {});
    void refreshPreviewVideoPriority(const VideoController* controller);
    // True for a controller that is not registered.
    [[nodiscard]] bool isPreviewVideoForeground(const VideoController* controller) const;
    [[nodiscard]] bool isPreviewVideoPreparationQueued(const VideoController* controller) const;
    // Cancels the owner only; account controllers' reads are closed by the
    // caller first.
    void cancelPreviewVideoPreparation(const VideoController* controller);
    // The one way previews dispose their players; every call after the
    // first shares the first disposal.
    [[nodiscard]] QCoro::Task<void> disposePreviewVideo(VideoController* controller);
    // A function that puts the current callbacks back, as long as the same
    // registration still holds the controller.
    [[nodiscard]] std::function<void()> capturePreviewVideoPriority(const VideoController* controller);
    void setSimultaneousPreviewVideoCount(int count);

    [[nodiscard]] int simultaneousPreviewVideoCount() const;
    [[nodiscard]] int startedCount() const;
    [[nodiscard]] int queuedCount() const;
    [[nodiscard]] bool isRegistered(const VideoController* controller) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace vesk
