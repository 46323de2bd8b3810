#include "core/media/playback/feed_preview_coordinator.h"

#include "core/media/playback/preview_video_queue.h"
#include "core/util/async/frame_clock.h"
#include "core/util/async/next_turn.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk {

namespace {

bool answers(const std::function<bool()>& predicate)
{
    return predicate && predicate();
}

[[gnu::always_inline]] inline bool usable(const QRectF& rect)
{
    return std::isfinite(rect.left()) && std::isfinite(rect.top()) && std::isfinite(rect.right())
        && std::isfinite(rect.bottom()) && rect.left() < rect.right() && rect.top() < rect.bottom();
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
    const double share = ((right - left) * (bottom - top)) / (rect.width() * rect.height());
    return std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
}

} // namespace

// What one pass keeps of a member: its answers read once, reduced to what
// the later steps compare.
struct FeedPreviewCoordinator::Sample {
    FeedPreviewHandle* handle = nullptr;
    double fraction = 0;
    // Vertical centre of the rectangle, and its distance from the viewport's.
    double centre = 0;
    double distance = 0;
    bool eligible = false;
    bool hasRect = false;
    bool playing = false;
    bool prepared = false;
    // Overlaps the viewport horizontally and lies within reach vertically.
    bool inReach = false;
    qint8 group = -1;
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
    std::vector<Sample>& samples = m_samples;
    samples.resize(m_members.size());
    m_marked.clear();

    // One walk reads every member's geometry and settles what depends on
    // nothing else: the kept active preview, the nearest contender, the
    // independent players, the groups present and each group's nearest.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::size_t kept = kNone;
    std::size_t contender = kNone;
    double contenderBest = kInf;
    int independent = 0;
    bool groupPresent[2] = {false, false};
    std::size_t nearest[2] = {kNone, kNone};
    double nearestBest[2] = {kInf, kInf};
    bool groupNonFinite[2] = {false, false};
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        FeedPreviewHandle* handle = m_members[i];
        Sample& s = samples[i];
        s.handle = handle;
        s.eligible = answers(handle->isEligible);
        const std::optional<QRectF> rect = rectOf(*handle);
        const QRectF viewport = viewportOf(*handle);
        const std::optional<FeedWarmupGroup> group = handle->group ? handle->group() : std::nullopt;
        s.group = group ? static_cast<qint8>(*group) : qint8(-1);
        s.hasRect = rect.has_value();
        s.fraction = s.eligible && rect ? visibleShare(*rect, viewport) : 0;
        s.centre = rect ? rect->center().y() : 0;
        s.distance = rect ? s.centre - viewport.center().y() : 0;
        s.inReach = false;
        if (s.eligible && rect) {
            const QRectF& r = *rect;
            const QRectF& v = viewport;
            const double reach = kNeighbourViewports * v.height();
            s.inReach = r.right() > v.left() && r.left() < v.right() && r.bottom() >= v.top() - reach
                && r.top() <= v.bottom() + reach;
        }
        s.playing = false;
        s.prepared = false;
        handle->m_playing = false;
        handle->m_prepared = false;
        handle->m_anchor = false;

        if (handle == m_active) {
            kept = s.fraction >= kActiveFraction ? i : kNone;
        }
        if (s.eligible && s.fraction >= kActiveFraction) {
            if (handle->playsIndependently) {
                if (s.fraction >= kIndependentFraction) {
                    s.playing = true;
                    s.prepared = true;
                    handle->m_playing = true;
                    handle->m_prepared = true;
                    m_marked.push_back(static_cast<quint32>(i));
                    ++independent;
                }
            } else if (std::abs(s.distance) < contenderBest) {
                contenderBest = std::abs(s.distance);
                contender = i;
            }
        }
        if (s.group >= 0) {
            const int g = s.group;
            groupPresent[g] = groupPresent[g] || s.eligible;
            if (rect) {
                const double away = std::abs(s.distance);
                groupNonFinite[g] = groupNonFinite[g] || !std::isfinite(away);
                if (away < nearestBest[g]) {
                    nearestBest[g] = away;
                    nearest[g] = i;
                }
            }
        }
    }
    Sample* active = kept != kNone ? &samples[kept] : contender != kNone ? &samples[contender] : nullptr;
    m_active = active ? active->handle : nullptr;
    if (active) {
        // Never an independent one: those do not compete for the slot.
        active->playing = true;
        active->prepared = true;
        active->handle->m_playing = true;
        active->handle->m_prepared = true;
        m_marked.push_back(static_cast<quint32>(active - samples.data()));
    }
    m_queue.setSimultaneousPreviewVideoCount(independent);

    // Neighbours: the nearest ahead, the nearest home clip card ahead, the
    // nearest behind, and the nearest home preview ahead.
    const bool fromActive = active && active->hasRect;
    const double activeCentre = fromActive ? active->centre : 0.0;
    const bool belowAhead =
        feedAheadIsBelow(active != nullptr, active && active->handle->scrollPosition ? active->handle->scrollPosition()
                                                                                     : std::nullopt);
    constexpr auto kHome = static_cast<qint8>(FeedWarmupGroup::Home);
    Sample* firstAhead = nullptr;
    Sample* firstHomeAhead = nullptr;
    Sample* firstClipAhead = nullptr;
    Sample* firstBehind = nullptr;
    double aheadBest = kInf;
    double homeBest = kInf;
    double clipBest = kInf;
    double behindBest = kInf;
    for (Sample& s : samples) {
        if (!s.inReach || s.playing) {
            continue;
        }
        // Without an active rectangle the offset is the distance itself.
        const double offset = fromActive ? s.centre - activeCentre : s.distance;
        const bool below = offset >= 0;
        const double nearness = std::abs(offset);
        if (below == belowAhead) {
            if (nearness < aheadBest) {
                aheadBest = nearness;
                firstAhead = &s;
            }
            const bool home = s.group == kHome;
            if (home && nearness < homeBest) {
                homeBest = nearness;
                firstHomeAhead = &s;
            }
            if (home && s.handle->isClipCard && nearness < clipBest) {
                clipBest = nearness;
                firstClipAhead = &s;
            }
        } else if (nearness < behindBest) {
            behindBest = nearness;
            firstBehind = &s;
        }
    }
    m_nextHome = firstHomeAhead ? firstHomeAhead->handle : nullptr;
    if (independent < kMaxIndependentForNeighbours) {
        for (Sample* s : {firstAhead, firstClipAhead, firstBehind}) {
            if (s) {
                s->prepared = true;
                s->handle->m_prepared = true;
                m_marked.push_back(static_cast<quint32>(s - samples.data()));
            }
        }
    }

    // Warm-up anchors: per group present among the eligible, the member on
    // the current route (else any) nearest the centre that can warm.
    for (const FeedWarmupGroup group : {FeedWarmupGroup::Home, FeedWarmupGroup::Catalog}) {
        const int g = static_cast<int>(group);
        if (!groupPresent[g]) {
            continue;
        }
        Sample* best = groupNonFinite[g] ? anchorInOrder(g) : anchorNearest(g, nearest[g]);
        if (best) {
            m_marked.push_back(static_cast<quint32>(best - samples.data()));
            best->prepared = true;
            best->handle->m_anchor = true;
            best->handle->m_prepared = true;
        }
    }

    // Releases first, then preparations, then playback, each in member
    // order. A callback may unregister handles, so the round walks a copy
    // and skips the gone; should one register a handle or run a pass, the
    // rest of the round reads the stages afresh from the flags.
    m_round = m_members;
    // The prepared are few: noted as they were chosen, put in member order.
    std::sort(m_marked.begin(), m_marked.end());
    m_marked.erase(std::unique(m_marked.begin(), m_marked.end()), m_marked.end());
    const quint64 epoch = m_epoch;
    const auto tell = [this, epoch](std::size_t i) {
        FeedPreviewHandle* handle = m_round[i];
        if (handle->m_member && handle->onChanged) {
            handle->onChanged();
        }
        return m_epoch == epoch;
    };
    for (std::size_t i = 0; i < m_round.size(); ++i) {
        if (!m_samples[i].prepared && !tell(i)) {
            resyncFrom(0, i + 1);
            return;
        }
    }
    for (const int stage : {1, 2}) {
        for (std::size_t k = 0; k < m_marked.size(); ++k) {
            const quint32 i = m_marked[k];
            if (int(m_samples[i].playing) + 1 == stage && !tell(i)) {
                resyncFrom(stage, i + 1);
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
FeedPreviewCoordinator::Sample* FeedPreviewCoordinator::anchorNearest(int group, std::size_t nearest)
{
    if (nearest == kNone) {
        return nullptr;
    }
    const auto current = [](const Sample& s) { return !s.handle->isRouteCurrent || s.handle->isRouteCurrent(); };
    // The group's nearest, earliest among equals: when it can warm on the
    // current route nothing beats it, and on another route it is the best
    // of those.
    Sample& first = m_samples[nearest];
    Sample* bestCurrent = nullptr;
    Sample* bestOther = nullptr;
    if (answers(first.handle->canWarm)) {
        if (current(first)) {
            return &first;
        }
        bestOther = &first;
    }
    for (Sample& s : m_samples) {
        if (&s == &first || s.group != group || !s.hasRect
            || (bestCurrent && !(std::abs(s.distance) < std::abs(bestCurrent->distance)))) {
            continue;
        }
        if (!answers(s.handle->canWarm)) {
            continue;
        }
        if (current(s)) {
            bestCurrent = &s;
        } else if (!bestOther || std::abs(s.distance) < std::abs(bestOther->distance)) {
            bestOther = &s;
        }
    }
    return bestCurrent ? bestCurrent : bestOther;
}

// The group's anchor read in member order, for distances that do not
// compare (a viewport that is not finite).
FeedPreviewCoordinator::Sample* FeedPreviewCoordinator::anchorInOrder(int group)
{
    Sample* best = nullptr;
    bool bestCurrent = false;
    for (Sample& s : m_samples) {
        if (s.group != group || !s.hasRect || !answers(s.handle->canWarm)) {
            continue;
        }
        const bool current = !s.handle->isRouteCurrent || s.handle->isRouteCurrent();
        if (!best || (current && !bestCurrent)
            || (current == bestCurrent && std::abs(s.distance) < std::abs(best->distance))) {
            best = &s;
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
