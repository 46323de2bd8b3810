#include "core/media/playback/feed_preview_coordinator.h"

#include "core/media/playback/preview_video_queue.h"
#include "core/util/async/frame_clock.h"
#include "core/util/async/next_turn.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();

bool answers(const std::function<bool()>& predicate)
{
    return predicate && predicate();
}

// Finite corners and a positive extent: NaN fails every comparison, and a
// corner at an infinity fails its own or its extent's.
[[gnu::always_inline]] inline bool usable(const QRectF& rect)
{
    const double left = rect.left();
    const double top = rect.top();
    const double right = rect.right();
    const double bottom = rect.bottom();
    return left < right && top < bottom && left > -kInf && right < kInf && top > -kInf && bottom < kInf;
}

[[gnu::always_inline]] inline std::optional<QRectF> rectOf(const FeedPreviewHandle& handle)
{
    if (!handle.rect) {
        return std::nullopt;
    }
    std::optional<QRectF> rect = handle.rect();
    if (rect && !usable(*rect)) {
        return std::nullopt;
    }
    return rect;
}

[[gnu::always_inline]] inline QRectF viewportOf(const FeedPreviewHandle& handle)
{
    return handle.viewport ? handle.viewport() : QRectF();
}

[[gnu::always_inline]] inline double visibleShare(const QRectF& rect, const QRectF& viewport)
{
    if (!usable(viewport)) {
        return 0;
    }
    const double left = std::max(rect.left(), viewport.left());
    const double right = std::min(rect.right(), viewport.right());
    const double top = std::max(rect.top(), viewport.top());
    const double bottom = std::min(rect.bottom(), viewport.bottom());
    if (!(left < right) || !(top < bottom)) {
        return 0;
    }
    // Both factors are positive, so the share is too, or it is no number
    // or infinite when an area overflows.
    const double share = ((right - left) * (bottom - top)) / (rect.width() * rect.height());
    return share <= kLargest ? std::min(share, 1.0) : 0.0;
}

// A member's state byte.
constexpr quint8 kEligible = 1;
constexpr quint8 kHasRect = 2;
constexpr quint8 kPrepared = 4;
constexpr quint8 kPlaying = 8;
constexpr quint8 kAnchor = 16;
// The group as a bit (home 1, catalog 2; none 0).
constexpr int kGroupShift = 5;
constexpr quint8 kGroupMask = 3 << kGroupShift;

constexpr unsigned groupBit(int group)
{
    return 1u << group;
}
constexpr unsigned kHomeBit = groupBit(static_cast<int>(FeedWarmupGroup::Home));

} // namespace

// What a member answered, as the pass's first walk gathers it.
struct FeedPreviewCoordinator::Answers {
    // Present and usable when the state says so; the viewport is asked
    // only then.
    std::optional<QRectF> rect;
    QRectF viewport;
    // groupBit of the group, or 0.
    quint8 group = 0;
    quint8 state = 0;
};

// A member within a neighbour's reach that does not play on its own.
struct FeedPreviewCoordinator::Near {
    quint32 index = 0;
    // groupBit of the group, or 0.
    quint8 group = 0;
    // Vertical centre of the rectangle, and its distance from the viewport's.
    double centre = 0;
    double distance = 0;
};

bool feedAheadIsBelow(bool hasActive, const std::optional<FeedScrollPosition>& position)
{
    if (!hasActive || !position) {
        return true;
    }
    const bool forward = position->direction == FeedScrollPosition::UserScroll::Forward;
    return position->axisUp == forward;
}

FeedPreviewCoordinator::FeedPreviewCoordinator(TimerSource& timers, PreviewVideoQueue& queue)
    : m_timers(timers), m_queue(queue)
{
}

FeedPreviewCoordinator::~FeedPreviewCoordinator()
{
    for (FeedPreviewHandle* handle : m_members) {
        handle->m_member = false;
    }
}

void FeedPreviewCoordinator::registerHandle(FeedPreviewHandle* handle)
{
    if (!handle || handle->m_member) {
        return;
    }
    handle->m_member = true;
    ++m_epoch;
    m_members.push_back(handle);
    if (!m_ticker.isPending()) {
        armTicker();
    }
    schedule();
}

void FeedPreviewCoordinator::unregisterHandle(FeedPreviewHandle* handle)
{
    if (!handle || !handle->m_member) {
        return;
    }
    std::erase(m_members, handle);
    // A resync round under way reads the stages afresh from here on.
    ++m_epoch;
    if (handle->m_prepared) {
        std::erase(m_flagged, handle);
    }
    handle->m_member = false;
    handle->m_playing = false;
    handle->m_prepared = false;
    handle->m_anchor = false;
    if (m_nextHome == handle) {
        m_nextHome = nullptr;
    }
    if (m_active == handle) {
        m_active = nullptr;
    }
    m_queue.setSimultaneousPreviewVideoCount(independentPlaying());
    if (m_members.empty()) {
        m_ticker.cancel();
    }
    schedule();
}

void FeedPreviewCoordinator::armTicker()
{
    m_ticker = m_timers.schedule(kTickMicros, [this] {
        if (m_members.empty()) {
            return;
        }
        armTicker();
        schedule();
    });
}

void FeedPreviewCoordinator::schedule()
{
    if (m_scheduled || m_members.empty()) {
        return;
    }
    m_scheduled = true;
    if (m_frames) {
        m_frames->afterNextFrame(&m_context, [this] { runPass(); });
    } else {
        postNextTurn(&m_context, [this] { runPass(); });
    }
}

int FeedPreviewCoordinator::independentPlaying() const
{
    return static_cast<int>(std::count_if(m_members.begin(), m_members.end(), [](const FeedPreviewHandle* h) {
        return h->m_playing && h->playsIndependently;
    }));
}

double FeedPreviewCoordinator::fraction(const FeedPreviewHandle* handle) const
{
    if (!handle || !answers(handle->isEligible)) {
        return 0;
    }
    const std::optional<QRectF> rect = rectOf(*handle);
    return rect ? visibleShare(*rect, viewportOf(*handle)) : 0;
}

bool FeedPreviewCoordinator::isOwner(const FeedPreviewHandle* handle) const
{
    return handle && handle->m_playing && answers(handle->isEligible);
}

bool FeedPreviewCoordinator::shouldPrepare(const FeedPreviewHandle* handle) const
{
    return handle && handle->m_prepared && (answers(handle->isEligible) || (handle->m_anchor && answers(handle->canWarm)));
}

bool FeedPreviewCoordinator::isWarmupAnchor(const FeedPreviewHandle* handle) const
{
    return handle && handle->m_anchor && answers(handle->canWarm);
}

bool FeedPreviewCoordinator::isPriorityPreparation(const FeedPreviewHandle* handle) const
{
    return isWarmupAnchor(handle) || (handle && handle == m_nextHome && answers(handle->isEligible));
}

void FeedPreviewCoordinator::runPass()
{
    m_scheduled = false;
    ++m_epoch;
    // The pass reads the members as they stand now, by index; should an
    // answer or a resync change them, the epoch moves on.
    m_round = m_members;
    const quint64 epoch = m_epoch;
    const std::size_t count = m_round.size();
    m_state.resize(count);
    m_distance.resize(count);
    m_near.clear();
    m_marked.clear();
    for (FeedPreviewHandle* handle : m_flagged) {
        handle->m_playing = false;
        handle->m_prepared = false;
        handle->m_anchor = false;
    }
    m_flagged.clear();

    // Two walks: one gathers every member's answers, the other settles
    // what depends on nothing else: the kept active preview, the nearest
    // contender, the independent players, the neighbour candidates, the
    // groups present and each group's nearest. Members far off only note
    // their distance.
    std::size_t kept = kNone;
    double keptCentre = 0;
    std::size_t contender = kNone;
    double contenderBest = kInf;
    double contenderCentre = 0;
    int independent = 0;
    // The groups present among the eligible (a bit each), and each group's
    // nearest member.
    unsigned groupPresent = 0;
    std::size_t nearestHome = kNone;
    std::size_t nearestCatalog = kNone;
    double homeNearness = kInf;
    double catalogNearness = kInf;
    // The answers first, straight into the scratch: the calls then keep
    // nothing of the decisions live across them.
    m_answers.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const FeedPreviewHandle* handle = m_round[i];
        Answers& a = m_answers[i];
        const bool eligible = answers(handle->isEligible);
        bool hasRect = false;
        if (handle->rect) {
            ::new (static_cast<void*>(&a.rect)) std::optional<QRectF>(handle->rect());
            hasRect = a.rect && usable(*a.rect);
        }
        if (hasRect) {
            if (handle->viewport) {
                ::new (static_cast<void*>(&a.viewport)) QRectF(handle->viewport());
            } else {
                a.viewport = QRectF();
            }
        }
        unsigned group = 0;
        if ((eligible || hasRect) && handle->group) {
            // Home and catalog only; any other value is no group.
            const std::optional<FeedWarmupGroup> answer = handle->group();
            const auto value = static_cast<unsigned>(answer ? *answer : FeedWarmupGroup{});
            group = answer && value <= static_cast<unsigned>(FeedWarmupGroup::Catalog) ? 1u << value : 0u;
        }
        a.group = static_cast<quint8>(group);
        a.state = static_cast<quint8>((eligible ? kEligible : 0) | (hasRect ? kHasRect : 0) | (group << kGroupShift));
        if (m_epoch != epoch) {
            // An answer registered or unregistered a handle, or ran a pass:
            // decide afresh.
            schedule();
            return;
        }
    }

    // No calls from here on: the scratch is reached through locals, which
    // the byte stores would otherwise make the compiler read again.
    const Answers* const gathered = m_answers.data();
    quint8* const states = m_state.data();
    double* const distances = m_distance.data();
    FeedPreviewHandle* const* const members = m_round.data();
    const FeedPreviewHandle* const wasActive = m_active;
    // Some distance that counts for the anchors does not compare (no
    // number, or infinite): the anchors are then read in member order.
    bool awayUnordered = false;
    for (std::size_t i = 0; i < count; ++i) {
        const Answers& a = gathered[i];
        quint8 state = a.state;
        double distance = 0;
        double centre = 0;
        bool candidate = false;
        if (state & kHasRect) {
            const QRectF& rect = *a.rect;
            const QRectF& viewport = a.viewport;
            // The vertical centres, as QRectF::center() works them out.
            centre = rect.y() + rect.height() / 2;
            distance = centre - (viewport.y() + viewport.height() / 2);
            const double reach = kNeighbourViewports * viewport.height();
            // Beyond a neighbour's reach vertically a member is no candidate
            // and shows nothing (the reach holds the viewport): only its
            // distance counts, for the anchors.
            if ((state & kEligible) && (rect.bottom() >= viewport.top() - reach)
                & (rect.top() <= viewport.bottom() + reach)) {
                const double fraction = visibleShare(rect, viewport);
                if (fraction >= kActiveFraction) {
                    const FeedPreviewHandle* handle = members[i];
                    if (handle == wasActive) {
                        kept = i;
                        keptCentre = centre;
                    }
                    if (handle->playsIndependently) {
                        if (fraction >= kIndependentFraction) {
                            state |= kPlaying | kPrepared;
                            m_marked.push_back(static_cast<quint32>(i));
                            ++independent;
                        }
                    } else if (std::abs(distance) < contenderBest) {
                        contenderBest = std::abs(distance);
                        contender = i;
                        contenderCentre = centre;
                    }
                }
                candidate = !(state & kPlaying) && (rect.right() > viewport.left()) & (rect.left() < viewport.right());
            }
        }
        const unsigned group = a.group;
        groupPresent |= (state & kEligible) ? group : 0u;
        if (group && (state & kHasRect)) {
            const double away = std::abs(distance);
            awayUnordered |= !(away <= kLargest);
            if (group == kHomeBit) {
                if (away < homeNearness) {
                    homeNearness = away;
                    nearestHome = i;
                }
            } else if (away < catalogNearness) {
                catalogNearness = away;
                nearestCatalog = i;
            }
        }
        if (candidate) {
            m_near.push_back(Near{static_cast<quint32>(i), static_cast<quint8>(group), centre, distance});
        }
        states[i] = state;
        distances[i] = distance;
    }
    const std::size_t active = kept != kNone ? kept : contender;
    FeedPreviewHandle* const activeHandle = active != kNone ? m_round[active] : nullptr;
    if (active != kNone) {
        // Never an independent one: those do not compete for the slot.
        m_state[active] |= kPlaying | kPrepared;
        m_marked.push_back(static_cast<quint32>(active));
    }

    // Neighbours: the nearest ahead, the nearest home clip card ahead, the
    // nearest behind, and the nearest home preview ahead. The active one
    // has a rectangle, else it could not be seen.
    const double activeCentre = kept != kNone ? keptCentre : contenderCentre;
    const bool belowAhead = feedAheadIsBelow(
        active != kNone, activeHandle && activeHandle->scrollPosition ? activeHandle->scrollPosition() : std::nullopt);
    const Near* firstAhead = nullptr;
    const Near* firstHomeAhead = nullptr;
    const Near* firstClipAhead = nullptr;
    const Near* firstBehind = nullptr;
    double aheadBest = kInf;
    double homeBest = kInf;
    double clipBest = kInf;
    double behindBest = kInf;
    for (const Near& s : m_near) {
        if (s.index == active) {
            continue;
        }
        // Without an active rectangle the offset is the distance itself.
        const double offset = active != kNone ? s.centre - activeCentre : s.distance;
        const bool below = offset >= 0;
        const double nearness = std::abs(offset);
        if (below == belowAhead) {
            if (nearness < aheadBest) {
                aheadBest = nearness;
                firstAhead = &s;
            }
            const bool home = s.group == kHomeBit;
            if (home && nearness < homeBest) {
                homeBest = nearness;
                firstHomeAhead = &s;
            }
            if (home && nearness < clipBest && m_round[s.index]->isClipCard) {
                clipBest = nearness;
                firstClipAhead = &s;
            }
        } else if (nearness < behindBest) {
            behindBest = nearness;
            firstBehind = &s;
        }
    }
    if (independent < kMaxIndependentForNeighbours) {
        for (const Near* s : {firstAhead, firstClipAhead, firstBehind}) {
            if (s) {
                m_state[s->index] |= kPrepared;
                m_marked.push_back(s->index);
            }
        }
    }

    // Warm-up anchors: per group present among the eligible, the member on
    // the current route (else any) nearest the centre that can warm.
    for (const FeedWarmupGroup group : {FeedWarmupGroup::Home, FeedWarmupGroup::Catalog}) {
        const int g = static_cast<int>(group);
        if (!(groupPresent & groupBit(g))) {
            continue;
        }
        const std::size_t best = awayUnordered ? anchorInOrder(g)
                                               : anchorNearest(g, g == 0 ? nearestHome : nearestCatalog);
        if (best != kNone) {
            m_state[best] |= kPrepared | kAnchor;
            m_marked.push_back(static_cast<quint32>(best));
        }
    }

    // Likewise for the few answers asked since.
    if (m_epoch != epoch) {
        schedule();
        return;
    }
    m_active = activeHandle;
    m_nextHome = firstHomeAhead ? m_round[firstHomeAhead->index] : nullptr;
    m_queue.setSimultaneousPreviewVideoCount(independent);

    // The prepared are few: noted as they were chosen, put in member order,
    // and only their handles' flags are set.
    std::sort(m_marked.begin(), m_marked.end());
    m_marked.erase(std::unique(m_marked.begin(), m_marked.end()), m_marked.end());
    for (const quint32 i : m_marked) {
        FeedPreviewHandle* handle = m_round[i];
        const quint8 state = m_state[i];
        handle->m_prepared = true;
        handle->m_playing = (state & kPlaying) != 0;
        handle->m_anchor = (state & kAnchor) != 0;
        m_flagged.push_back(handle);
    }

    // Releases first, then preparations, then playback, each in member
    // order. Every handle is a member until a callback unregisters one,
    // registers one or runs a pass; each of these moves the epoch, and the
    // rest of the round then skips the gone and reads the stages afresh
    // from the flags.
    const auto tell = [this, epoch](std::size_t i) {
        const FeedPreviewHandle* handle = m_round[i];
        if (handle->onChanged) {
            handle->onChanged();
        }
        return m_epoch == epoch;
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (!(m_state[i] & kPrepared) && !tell(i)) {
            resyncFrom(0, i + 1);
            return;
        }
    }
    for (const quint8 stage : {kPrepared, quint8(kPrepared | kPlaying)}) {
        for (std::size_t k = 0; k < m_marked.size(); ++k) {
            const quint32 i = m_marked[k];
            if ((m_state[i] & (kPrepared | kPlaying)) == stage && !tell(i)) {
                resyncFrom(stage == kPrepared ? 1 : 2, i + 1);
                return;
            }
        }
    }
}

void FeedPreviewCoordinator::resyncFrom(int stage, std::size_t from)
{
    for (; stage <= 2; ++stage, from = 0) {
        for (std::size_t i = from; i < m_round.size(); ++i) {
            FeedPreviewHandle* handle = m_round[i];
            const int of = handle->m_playing ? 2 : handle->m_prepared ? 1 : 0;
            if (of == stage && handle->m_member && handle->onChanged) {
                handle->onChanged();
            }
        }
    }
}

// The group's anchor when every distance is finite: the current-route
// member nearest the centre that can warm, earliest among equals, else the
// nearest that can warm on any route. Members no nearer than the best
// current one found cannot win, so their answers are not asked for.
std::size_t FeedPreviewCoordinator::anchorNearest(int group, std::size_t nearest)
{
    if (nearest == kNone) {
        return kNone;
    }
    const auto current = [this](std::size_t i) {
        const FeedPreviewHandle* handle = m_round[i];
        return !handle->isRouteCurrent || handle->isRouteCurrent();
    };
    // The group's nearest, earliest among equals: when it can warm on the
    // current route nothing beats it, and on another route it is the best
    // of those.
    std::size_t bestCurrent = kNone;
    std::size_t bestOther = kNone;
    if (answers(m_round[nearest]->canWarm)) {
        if (current(nearest)) {
            return nearest;
        }
        bestOther = nearest;
    }
    const quint8 wanted = static_cast<quint8>((groupBit(group) << kGroupShift) | kHasRect);
    for (std::size_t i = 0; i < m_state.size(); ++i) {
        if (i == nearest || (m_state[i] & (kGroupMask | kHasRect)) != wanted
            || (bestCurrent != kNone && !(std::abs(m_distance[i]) < std::abs(m_distance[bestCurrent])))) {
            continue;
        }
        if (!answers(m_round[i]->canWarm)) {
            continue;
        }
        if (current(i)) {
            bestCurrent = i;
        } else if (bestOther == kNone || std::abs(m_distance[i]) < std::abs(m_distance[bestOther])) {
            bestOther = i;
        }
    }
    return bestCurrent != kNone ? bestCurrent : bestOther;
}

// The group's anchor read in member order, for distances that do not
// compare (a viewport that is not finite).
std::size_t FeedPreviewCoordinator::anchorInOrder(int group)
{
    std::size_t best = kNone;
    bool bestCurrent = false;
    const quint8 wanted = static_cast<quint8>((groupBit(group) << kGroupShift) | kHasRect);
    for (std::size_t i = 0; i < m_state.size(); ++i) {
        const FeedPreviewHandle* handle = m_round[i];
        if ((m_state[i] & (kGroupMask | kHasRect)) != wanted || !answers(handle->canWarm)) {
            continue;
        }
        const bool current = !handle->isRouteCurrent || handle->isRouteCurrent();
        if (best == kNone || (current && !bestCurrent)
            || (current == bestCurrent && std::abs(m_distance[i]) < std::abs(m_distance[best]))) {
            best = i;
            bestCurrent = current;
        }
    }
    return best;
}

void FeedAudioSession::setMuted(bool muted)
{
    if (muted == m_muted) {
        return;
    }
    m_muted = muted;
    Q_EMIT mutedChanged();
}

bool FeedAudioSession::toggle()
{
    setMuted(!m_muted);
    return m_muted;
}

} // namespace vesk
