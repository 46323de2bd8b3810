#pragma once

#include "core/media/playback/feed_warmup_group.h"
#include "core/util/async/timer_source.h"

#include <QObject>
#include <QRectF>

#include <functional>
#include <optional>
#include <vector>

namespace vesk {

class FrameClock;
class PreviewVideoQueue;

// Where the enclosing scrollable stands: whether its axis grows upwards and
// which way the user moves it (forward: towards the start of the content).
struct FeedScrollPosition {
    enum class UserScroll : quint8 { Idle, Forward, Reverse };
    bool axisUp = false;
    UserScroll direction = UserScroll::Idle;
};

// Whether the previews below the active one lie ahead of the user: with no
// active preview or no position, and in a downward feed scrolled on or at
// rest, they do; scrolling back makes the ones above ahead.
[[nodiscard]] bool feedAheadIsBelow(bool hasActive, const std::optional<FeedScrollPosition>& position);

// One inline preview as the coordinator sees it; made by the preview and
// unregistered before it goes. Callbacks left empty answer false or
// nothing (isRouteCurrent: true).
class FeedPreviewHandle {
    // What a pass reads of every handle comes first, so that it shares as
    // few cache lines as it can; the rest is asked of a few handles only.
    friend class FeedPreviewCoordinator;
    bool m_member = false;
    bool m_playing = false;
    bool m_prepared = false;
    bool m_anchor = false;

public:
    bool playsIndependently = false;
    bool isClipCard = false;
    std::function<bool()> isEligible;
    std::function<std::optional<QRectF>()> rect;
    std::function<QRectF()> viewport;
    std::function<std::optional<FeedWarmupGroup>()> group;
    std::function<void()> onChanged;
    std::function<std::optional<FeedScrollPosition>()> scrollPosition;
    std::function<bool()> canWarm;
    std::function<bool()> isRouteCurrent;
};

// Decides, at most once per frame and at least every 200 ms while previews
// are registered, which preview is active, which play, which are prepared
// and which warm up for the home feed and the catalog, then lets every
// preview resync: releases first, then preparations, then playback.
class FeedPreviewCoordinator {
public:
    static constexpr qint64 kTickMicros = 200'000;
    static constexpr double kActiveFraction = 0.4;
    static constexpr double kIndependentFraction = 0.55;
    static constexpr double kNeighbourViewports = 1.5;
    static constexpr int kMaxIndependentForNeighbours = 4;

    // The timers and the queue must outlive the coordinator.
    FeedPreviewCoordinator(TimerSource& timers, PreviewVideoQueue& queue);
    ~FeedPreviewCoordinator();
    FeedPreviewCoordinator(const FeedPreviewCoordinator&) = delete;
    FeedPreviewCoordinator& operator=(const FeedPreviewCoordinator&) = delete;

    // Passes run after the window's frame once one is given, else on the
    // next turn of the event loop. Must outlive the coordinator.
    void setFrameClock(FrameClock* frames) { m_frames = frames; }

    void registerHandle(FeedPreviewHandle* handle);
    void unregisterHandle(FeedPreviewHandle* handle);
    void schedule();
    // One pass now (what the scheduled callback runs).
    void runPass();

    [[nodiscard]] double fraction(const FeedPreviewHandle* handle) const;
    [[nodiscard]] bool isOwner(const FeedPreviewHandle* handle) const;
    [[nodiscard]] bool shouldPrepare(const FeedPreviewHandle* handle) const;
    [[nodiscard]] bool isWarmupAnchor(const FeedPreviewHandle* handle) const;
    [[nodiscard]] bool isPriorityPreparation(const FeedPreviewHandle* handle) const;

    [[nodiscard]] const FeedPreviewHandle* active() const noexcept { return m_active; }
    [[nodiscard]] const FeedPreviewHandle* nextHomePreview() const noexcept { return m_nextHome; }
    [[nodiscard]] bool isPlaying(const FeedPreviewHandle* handle) const { return handle && handle->m_playing; }
    [[nodiscard]] bool isPrepared(const FeedPreviewHandle* handle) const { return handle && handle->m_prepared; }
    [[nodiscard]] bool tickerRunning() const { return m_ticker.isPending(); }
    [[nodiscard]] bool scheduled() const noexcept { return m_scheduled; }
    [[nodiscard]] int memberCount() const { return static_cast<int>(m_members.size()); }

private:
    void armTicker();
    [[nodiscard]] int independentPlaying() const;

    TimerSource& m_timers;
    PreviewVideoQueue& m_queue;
    FrameClock* m_frames = nullptr;
    QObject m_context;
    std::vector<FeedPreviewHandle*> m_members;
    FeedPreviewHandle* m_active = nullptr;
    FeedPreviewHandle* m_nextHome = nullptr;
    TimerHandle m_ticker;
    bool m_scheduled = false;
    // Scratch of the pass, kept so that a pass allocates nothing: per
    // member a state byte and the distance from the centre, side by side in
    // member order, and the few members within a neighbour's reach.
    struct Answers;
    struct Near;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    [[nodiscard]] std::size_t anchorNearest(int group, std::size_t nearest);
    [[nodiscard]] std::size_t anchorInOrder(int group);
    void resyncFrom(int stage, std::size_t from);
    std::vector<Answers> m_answers;
    std::vector<quint8> m_state;
    std::vector<double> m_distance;
    std::vector<Near> m_near;
    std::vector<FeedPreviewHandle*> m_round;
    // Members made prepared or playing by the pass, by index.
    std::vector<quint32> m_marked;
    // The handles whose flags the last pass set: the next one clears these
    // instead of every member's.
    std::vector<FeedPreviewHandle*> m_flagged;
    // Moves on with every pass, registration and unregistration; the resync
    // trusts the stages it noted only while it stands still.
    quint64 m_epoch = 0;
};

// The shared mute switch of feed previews (true: muted); muted at start.
class FeedAudioSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)

public:
    explicit FeedAudioSession(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] bool muted() const noexcept { return m_muted; }
    void setMuted(bool muted);
    // Flips the value and returns the new one.
    Q_INVOKABLE bool toggle();

Q_SIGNALS:
    void mutedChanged();

private:
    bool m_muted = true;
};

} // namespace vesk
