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

bool usable(const QRectF& rect)
{
    return std::isfinite(rect.left()) && std::isfinite(rect.top()) && std::isfinite(rect.right())
        && std::isfinite(rect.bottom()) && rect.left() < rect.right() && rect.top() < rect.bottom();
}

std::optional<QRectF> rectOf(const FeedPreviewHandle& handle)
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

QRectF viewportOf(const FeedPreviewHandle& handle)
{
    return handle.viewport ? handle.viewport() : QRectF();
}

double visibleShare(const QRectF& rect, const QRectF& viewport)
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

// What one pass reads of a member, once.
struct FeedPreviewCoordinator::Sample {
    FeedPreviewHandle* handle = nullptr;
    bool eligible = false;
    std::optional<QRectF> rect;
    QRectF viewport;
    double fraction = 0;
    double distance = 0;
    std::optional<FeedWarmupGroup> group;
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
    std::vector<Sample>& samples = m_samples;
    samples.clear();
    Sample* active = nullptr;
    for (FeedPreviewHandle* handle : m_members) {
        Sample s;
        s.handle = handle;
        s.eligible = answers(handle->isEligible);
        s.rect = rectOf(*handle);
        s.viewport = viewportOf(*handle);
        s.fraction = s.eligible && s.rect ? visibleShare(*s.rect, s.viewport) : 0;
        s.distance = s.rect ? s.rect->center().y() - s.viewport.center().y() : 0;
        s.group = handle->group ? handle->group() : std::nullopt;
        handle->m_playing = false;
        handle->m_prepared = false;
        handle->m_anchor = false;
        samples.push_back(s);
    }
    for (Sample& s : samples) {
        if (s.handle == m_active) {
            active = s.fraction >= kActiveFraction ? &s : nullptr;
        }
    }
    if (!active) {
        double best = std::numeric_limits<double>::infinity();
        for (Sample& s : samples) {
            if (s.eligible && !s.handle->playsIndependently && s.fraction >= kActiveFraction
                && std::abs(s.distance) < best) {
                best = std::abs(s.distance);
                active = &s;
            }
        }
    }
    m_active = active ? active->handle : nullptr;

    int independent = 0;
    for (Sample& s : samples) {
        if (s.eligible && s.handle->playsIndependently && s.fraction >= kIndependentFraction) {
            s.handle->m_playing = true;
            ++independent;
        }
    }
    if (active) {
        // Never an independent one: those do not compete for the slot.
        active->handle->m_playing = true;
    }
    m_queue.setSimultaneousPreviewVideoCount(independent);
    for (Sample& s : samples) {
        s.handle->m_prepared = s.handle->m_playing;
    }

    // Neighbours: the nearest ahead, the nearest home clip card ahead, the
    // nearest behind, and the nearest home preview ahead.
    const bool fromActive = active && active->rect;
    const double activeCentre = fromActive ? active->rect->center().y() : 0.0;
    const bool belowAhead =
        feedAheadIsBelow(active != nullptr, active && active->handle->scrollPosition ? active->handle->scrollPosition()
                                                                                     : std::nullopt);
    const Sample* firstAhead = nullptr;
    const Sample* firstHomeAhead = nullptr;
    const Sample* firstClipAhead = nullptr;
    const Sample* firstBehind = nullptr;
    double aheadBest = std::numeric_limits<double>::infinity();
    double homeBest = aheadBest;
    double clipBest = aheadBest;
    double behindBest = aheadBest;
    for (Sample& s : samples) {
        if (!s.eligible || s.handle->m_playing || !s.rect) {
            continue;
        }
        const QRectF& r = *s.rect;
        const QRectF& v = s.viewport;
        const double reach = kNeighbourViewports * v.height();
        if (!(r.right() > v.left() && r.left() < v.right() && r.bottom() >= v.top() - reach
              && r.top() <= v.bottom() + reach)) {
            continue;
        }
        const double origin = fromActive ? activeCentre : v.center().y();
        const double offset = r.center().y() - origin;
        const bool below = offset >= 0;
        const double nearness = std::abs(offset);
        if (below == belowAhead) {
            if (nearness < aheadBest) {
                aheadBest = nearness;
                firstAhead = &s;
            }
            const bool home = s.group == FeedWarmupGroup::Home;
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
        for (const Sample* s : {firstAhead, firstClipAhead, firstBehind}) {
            if (s) {
                s->handle->m_prepared = true;
            }
        }
    }

    // Warm-up anchors: per group present among the eligible, the member on
    // the current route (else any) nearest the centre that can warm.
    bool groupPresent[2] = {false, false};
    for (const Sample& s : samples) {
        if (s.eligible && s.group) {
            groupPresent[static_cast<int>(*s.group)] = true;
        }
    }
    for (const FeedWarmupGroup group : {FeedWarmupGroup::Home, FeedWarmupGroup::Catalog}) {
        if (!groupPresent[static_cast<int>(group)]) {
            continue;
        }
        const Sample* best = nullptr;
        bool bestCurrent = false;
        for (const Sample& s : samples) {
            if (s.group != group || !s.rect || !answers(s.handle->canWarm)) {
                continue;
            }
            const bool current = !s.handle->isRouteCurrent || s.handle->isRouteCurrent();
            if (!best || (current && !bestCurrent)
                || (current == bestCurrent && std::abs(s.distance) < std::abs(best->distance))) {
                best = &s;
                bestCurrent = current;
            }
        }
        if (best) {
            best->handle->m_anchor = true;
            best->handle->m_prepared = true;
        }
    }

    // Releases first, then preparations, then playback. A callback may
    // unregister handles, so each round walks a copy and skips the gone.
    m_round = m_members;
    for (const int stage : {0, 1, 2}) {
        for (std::size_t i = 0; i < m_round.size(); ++i) {
            FeedPreviewHandle* handle = m_round[i];
            const int of = handle->m_playing ? 2 : handle->m_prepared ? 1 : 0;
            if (of == stage && handle->m_member && handle->onChanged) {
                handle->onChanged();
            }
        }
    }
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
