#include "core/media/playback/preview_video_queue.h"

#include "core/media/playback/video_controller.h"
#include "core/util/async/next_turn.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/timeout_error.h"
#include "core/util/async/timer_source.h"
#include "core/util/errors.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <vector>

namespace vesk {

namespace {

bool ask(const PreviewVideoQueue::Predicate& predicate)
{
    return predicate && predicate();
}

std::exception_ptr stateError(const char* text)
{
    return std::make_exception_ptr(StateError(QString::fromLatin1(text)));
}

struct Owner {
    const VideoController* key = nullptr;
    QPointer<VideoController> controller;
    PreviewVideoQueue::Predicate isForeground;
    PreviewVideoQueue::Predicate isWanted;
    PreviewVideoQueue::Predicate releaseForPressure;
    PreviewVideoQueue::Predicate isWarmupAnchor;
    OneShot<void> preparation;
    TimerHandle deadline;
    bool started = false;
    bool cancelled = false;
    bool released = false;
};

using OwnerPtr = std::shared_ptr<Owner>;

} // namespace

struct PreviewVideoQueue::State : std::enable_shared_from_this<State> {
    explicit State(TimerSource& source) : timers(source) {}

    TimerSource& timers;
    QObject context;
    // Registration order, which is also the pressure pass's order.
    std::vector<OwnerPtr> owners;
    std::vector<OwnerPtr> queue;
    QHash<const VideoController*, OneShot<void>> disposals;
    QSet<const VideoController*> watched;
    int simultaneous = 0;
    bool pumpScheduled = false;

    [[nodiscard]] OwnerPtr find(const VideoController* key) const
    {
        const auto it = std::find_if(owners.begin(), owners.end(), [key](const OwnerPtr& o) { return o->key == key; });
        return it == owners.end() ? nullptr : *it;
    }

    void removeQueued(const OwnerPtr& owner) { std::erase(queue, owner); }
    void removeOwner(const OwnerPtr& owner) { std::erase(owners, owner); }

    [[nodiscard]] int started() const
    {
        return static_cast<int>(std::count_if(owners.begin(), owners.end(), [](const OwnerPtr& o) { return o->started; }));
    }

    // A controller that goes away without disposal ends its registration.
    void watch(VideoController* controller)
    {
        const VideoController* key = controller;
        if (watched.contains(key)) {
            return;
        }
        watched.insert(key);
        std::weak_ptr<State> weak = weak_from_this();
        QObject::connect(controller, &QObject::destroyed, &context, [weak, key] {
            if (const auto self = weak.lock()) {
                self->forget(key);
            }
        });
    }

    void forget(const VideoController* key)
    {
        watched.remove(key);
        disposals.remove(key);
        if (const OwnerPtr owner = find(key)) {
            owner->cancelled = true;
            owner->deadline.cancel();
            owner->preparation.fail(stateError("Preview controller disposed"));
            removeQueued(owner);
            removeOwner(owner);
            schedulePump();
        }
    }

    void cancelQueued(const OwnerPtr& owner)
    {
        owner->cancelled = true;
        if (owner->started) {
            return;
        }
        owner->deadline.cancel();
        removeQueued(owner);
        owner->preparation.fail(stateError("Preview preparation cancelled"));
    }

    void armDeadline(const OwnerPtr& owner)
    {
        if (owner->deadline.isPending() || owner->preparation.isCompleted() || owner->cancelled) {
            return;
        }
        std::weak_ptr<State> weak = weak_from_this();
        std::weak_ptr<Owner> weakOwner = owner;
        owner->deadline = timers.schedule(kDeadlineMicros, [weak, weakOwner] {
            const auto self = weak.lock();
            const auto target = weakOwner.lock();
            if (!self || !target || target->preparation.isCompleted()) {
                return;
            }
            target->preparation.fail(std::make_exception_ptr(
                TimeoutError(QStringLiteral("Preview video preparation timed out"), kDeadlineMicros)));
            self->cancelQueued(target);
            self->schedulePump();
        });
    }

    void refresh(const OwnerPtr& owner)
    {
        if (owner && ask(owner->isForeground)) {
            armDeadline(owner);
        }
        schedulePump();
    }

    void schedulePump()
    {
        if (pumpScheduled) {
            return;
        }
        pumpScheduled = true;
        std::weak_ptr<State> weak = weak_from_this();
        postNextTurn(&context, [weak] {
            if (const auto self = weak.lock()) {
                self->pumpScheduled = false;
                self->pump();
            }
        });
    }

    void pump()
    {
        while (!queue.empty()) {
            const int active = started();
            OwnerPtr foreground;
            OwnerPtr anchor;
            for (const OwnerPtr& owner : queue) {
                if (!ask(owner->isWanted)) {
                    continue;
                }
                if (!foreground && ask(owner->isForeground)) {
                    foreground = owner;
                }
                if (!anchor && ask(owner->isWarmupAnchor)) {
                    anchor = owner;
                }
            }
            if (active >= kForegroundLimit || (!foreground && anchor && active >= kBackgroundLimit)) {
                if (foreground || anchor) {
                    pressure();
                }
                return;
            }
            OwnerPtr picked = foreground;
            if (!picked) {
                if (active >= kBackgroundLimit) {
                    return;
                }
                picked = anchor;
                if (!picked) {
                    const auto it = std::find_if(queue.begin(), queue.end(), [](const OwnerPtr& o) { return ask(o->isWanted); });
                    if (it == queue.end()) {
                        return;
                    }
                    picked = *it;
                }
            }
            removeQueued(picked);
            if (picked->cancelled) {
                continue;
            }
            picked->started = true;
            armDeadline(picked);
            QCoro::Task<void> running = prepare(picked);
            Q_UNUSED(running);
        }
    }

    static QCoro::Task<void> prepare(OwnerPtr owner)
    {
        std::exception_ptr error;
        QPointer<VideoController> controller = owner->controller;
        if (!controller) {
            error = stateError("Preview controller disposed");
        } else {
            try {
                QCoro::Task<void> initialising = controller->initialize();
                co_await std::move(initialising);
            } catch (...) {
                error = std::current_exception();
            }
        }
        if (error) {
            owner->preparation.fail(error);
        } else {
            owner->preparation.complete();
        }
        owner->deadline.cancel();
    }

    void pressure()
    {
        const std::vector<OwnerPtr> snapshot = owners;
        for (const OwnerPtr& owner : snapshot) {
            if (!owner->started || owner->cancelled || owner->released || ask(owner->isForeground)
                || ask(owner->isWarmupAnchor) || !owner->releaseForPressure) {
                continue;
            }
            if (owner->releaseForPressure()) {
                owner->released = true;
                return;
            }
        }
    }

    static QCoro::Task<void> dispose(std::weak_ptr<State> weak, QPointer<VideoController> controller,
                                     std::weak_ptr<Owner> weakOwner, OneShot<void> done)
    {
        if (controller) {
            try {
                QCoro::Task<void> disposing = controller->dispose();
                co_await std::move(disposing);
            } catch (...) {
                // Disposal has no outcome to report; the player is gone either way.
            }
        }
        if (const OwnerPtr owner = weakOwner.lock()) {
            owner->deadline.cancel();
            owner->preparation.fail(stateError("Preview controller disposed"));
            if (const auto self = weak.lock()) {
                self->removeOwner(owner);
            }
        }
        if (const auto self = weak.lock()) {
            self->schedulePump();
        }
        done.complete();
    }
};

PreviewVideoQueue::PreviewVideoQueue(TimerSource& timers) : m_state(std::make_shared<State>(timers)) {}

PreviewVideoQueue::~PreviewVideoQueue() = default;

QCoro::Task<void> PreviewVideoQueue::initializePreviewVideo(VideoController* controller, Predicate isWanted,
                                                            Predicate isForeground, Predicate isWarmupAnchor,
                                                            Predicate releaseForPressure)
{
    if (!controller) {
        OneShot<void> failed;
        failed.fail(std::make_exception_ptr(ArgumentError(QStringLiteral("No preview controller"))));
        return failed.wait();
    }
    State& state = *m_state;
    if (state.disposals.contains(controller)) {
        OneShot<void> failed;
        failed.fail(stateError("Preview controller disposed"));
        return failed.wait();
    }
    if (const OwnerPtr owner = state.find(controller)) {
        owner->isForeground = std::move(isForeground);
        owner->isWanted = std::move(isWanted);
        if (releaseForPressure) {
            owner->releaseForPressure = std::move(releaseForPressure);
        }
        if (isWarmupAnchor) {
            owner->isWarmupAnchor = std::move(isWarmupAnchor);
        }
        state.refresh(owner);
        return owner->preparation.wait();
    }
    auto owner = std::make_shared<Owner>();
    owner->key = controller;
    owner->controller = controller;
    owner->isForeground = std::move(isForeground);
    owner->isWanted = std::move(isWanted);
    owner->releaseForPressure = std::move(releaseForPressure);
    owner->isWarmupAnchor = std::move(isWarmupAnchor);
    state.watch(controller);
    state.owners.push_back(owner);
    state.queue.push_back(owner);
    if (ask(owner->isForeground)) {
        state.armDeadline(owner);
    }
    state.schedulePump();
    return owner->preparation.wait();
}

void PreviewVideoQueue::refreshPreviewVideoPriority(const VideoController* controller)
{
    m_state->refresh(m_state->find(controller));
}

bool PreviewVideoQueue::isPreviewVideoForeground(const VideoController* controller) const
{
    const OwnerPtr owner = m_state->find(controller);
    return !owner || ask(owner->isForeground);
}

bool PreviewVideoQueue::isPreviewVideoPreparationQueued(const VideoController* controller) const
{
    const OwnerPtr owner = m_state->find(controller);
    return owner && !owner->started;
}

void PreviewVideoQueue::cancelPreviewVideoPreparation(const VideoController* controller)
{
    if (const OwnerPtr owner = m_state->find(controller)) {
        m_state->cancelQueued(owner);
    }
    m_state->schedulePump();
}

QCoro::Task<void> PreviewVideoQueue::disposePreviewVideo(VideoController* controller)
{
    State& state = *m_state;
    if (const auto it = state.disposals.constFind(controller); it != state.disposals.constEnd()) {
        return it->wait();
    }
    if (!controller) {
        return OneShot<void>().wait();
    }
    const OwnerPtr owner = state.find(controller);
    if (owner) {
        state.cancelQueued(owner);
    }
    OneShot<void> done;
    state.watch(controller);
    state.disposals.insert(controller, done);
    QCoro::Task<void> disposing = State::dispose(m_state, QPointer<VideoController>(controller), owner, done);
    Q_UNUSED(disposing);
    return done.wait();
}

std::function<void()> PreviewVideoQueue::capturePreviewVideoPriority(const VideoController* controller)
{
    const OwnerPtr owner = m_state->find(controller);
    if (!owner) {
        return [] {};
    }
    std::weak_ptr<State> weak = m_state;
    std::weak_ptr<Owner> weakOwner = owner;
    return [weak, weakOwner, key = owner->key, isForeground = owner->isForeground, isWanted = owner->isWanted,
            release = owner->releaseForPressure, anchor = owner->isWarmupAnchor] {
        const auto state = weak.lock();
        const auto captured = weakOwner.lock();
        if (!state || !captured || state->find(key) != captured) {
            return;
        }
        captured->isForeground = isForeground;
        captured->isWanted = isWanted;
        captured->releaseForPressure = release;
        captured->isWarmupAnchor = anchor;
        state->refresh(captured);
    };
}

void PreviewVideoQueue::setSimultaneousPreviewVideoCount(int count)
{
    if (count == m_state->simultaneous) {
        return;
    }
    m_state->simultaneous = count;
    m_state->schedulePump();
}

int PreviewVideoQueue::simultaneousPreviewVideoCount() const
{
    return m_state->simultaneous;
}

int PreviewVideoQueue::startedCount() const
{
    return m_state->started();
}

int PreviewVideoQueue::queuedCount() const
{
    return static_cast<int>(m_state->queue.size());
}

bool PreviewVideoQueue::isRegistered(const VideoController* controller) const
{
    return m_state->find(controller) != nullptr;
}

} // namespace vesk
