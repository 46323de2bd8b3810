// The coordinator's pass against a plain, unoptimised model of the same
// decisions: randomised feeds (several windows, broken rectangles, missing
// callbacks, unregistering in between and during the resync) must come out
// the same, pass after pass.
#include "core/media/playback/feed_preview_coordinator.h"

#include "core/media/playback/preview_video_queue.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/manual_frame_clock.h"
#include "core/util/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace vesk::test::pass_model {

// What a pass decides, as the model computes it.
struct Outcome {
    const FeedPreviewHandle* active = nullptr;
    const FeedPreviewHandle* nextHome = nullptr;
    std::set<const FeedPreviewHandle*> playing;
    std::set<const FeedPreviewHandle*> prepared;
    std::set<const FeedPreviewHandle*> anchors;
    int independent = 0;
    // Members in the order they are told to resync.
    std::vector<const FeedPreviewHandle*> resync;
};

bool usable(const QRectF& r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom())
        && r.left() < r.right() && r.top() < r.bottom();
}

bool eligibleOf(const FeedPreviewHandle& h)
{
    return h.isEligible && h.isEligible();
}

std::optional<QRectF> rectOf(const FeedPreviewHandle& h)
{
    std::optional<QRectF> r = h.rect ? h.rect() : std::nullopt;
    return r && usable(*r) ? r : std::nullopt;
}

QRectF viewportOf(const FeedPreviewHandle& h)
{
    return h.viewport ? h.viewport() : QRectF();
}

double shareOf(const QRectF& rect, const QRectF& viewport)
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

// Every step read straight off the rules, each callback asked as often as
// the step needs it.
Outcome decide(const std::vector<FeedPreviewHandle*>& members, const FeedPreviewHandle* previousActive)
{
    struct Row {
        FeedPreviewHandle* h;
        bool eligible;
        std::optional<QRectF> rect;
        QRectF viewport;
        double fraction;
        double distance;
        std::optional<FeedWarmupGroup> group;
    };
    std::vector<Row> rows;
    for (FeedPreviewHandle* h : members) {
        Row r{h, eligibleOf(*h), rectOf(*h), viewportOf(*h), 0, 0, h->group ? h->group() : std::nullopt};
        r.fraction = r.eligible && r.rect ? shareOf(*r.rect, r.viewport) : 0;
        r.distance = r.rect ? r.rect->center().y() - r.viewport.center().y() : 0;
        rows.push_back(r);
    }
    Outcome out;
    const Row* active = nullptr;
    for (const Row& r : rows) {
        if (r.h == previousActive && r.fraction >= FeedPreviewCoordinator::kActiveFraction) {
            active = &r;
        }
    }
    if (!active) {
        for (const Row& r : rows) {
            if (r.eligible && !r.h->playsIndependently && r.fraction >= FeedPreviewCoordinator::kActiveFraction
                && (!active || std::abs(r.distance) < std::abs(active->distance))) {
                active = &r;
            }
        }
    }
    out.active = active ? active->h : nullptr;
    for (const Row& r : rows) {
        if (r.eligible && r.h->playsIndependently && r.fraction >= FeedPreviewCoordinator::kIndependentFraction) {
            out.playing.insert(r.h);
            ++out.independent;
        }
    }
    if (active) {
        out.playing.insert(active->h);
    }
    out.prepared = out.playing;

    std::optional<FeedScrollPosition> position;
    if (active && active->h->scrollPosition) {
        position = active->h->scrollPosition();
    }
    const bool belowAhead = feedAheadIsBelow(active != nullptr, position);
    std::vector<std::pair<double, const Row*>> ahead;
    std::vector<std::pair<double, const Row*>> behind;
    for (const Row& r : rows) {
        if (!r.eligible || out.playing.count(r.h) || !r.rect) {
            continue;
        }
        const QRectF& v = r.viewport;
        const double reach = FeedPreviewCoordinator::kNeighbourViewports * v.height();
        if (!(r.rect->right() > v.left() && r.rect->left() < v.right() && r.rect->bottom() >= v.top() - reach
              && r.rect->top() <= v.bottom() + reach)) {
            continue;
        }
        const double origin = active && active->rect ? active->rect->center().y() : v.center().y();
        const double offset = r.rect->center().y() - origin;
        ((offset >= 0) == belowAhead ? ahead : behind).emplace_back(std::abs(offset), &r);
    }
    // Nearest first; among equals the earlier member.
    const auto byNearness = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(ahead.begin(), ahead.end(), byNearness);
    std::stable_sort(behind.begin(), behind.end(), byNearness);
    const Row* firstHome = nullptr;
    const Row* firstClip = nullptr;
    for (const auto& [nearness, r] : ahead) {
        if (r->group == FeedWarmupGroup::Home) {
            firstHome = firstHome ? firstHome : r;
            if (r->h->isClipCard) {
                firstClip = firstClip ? firstClip : r;
            }
        }
    }
    out.nextHome = firstHome ? firstHome->h : nullptr;
    if (out.independent < FeedPreviewCoordinator::kMaxIndependentForNeighbours) {
        for (const Row* r : {ahead.empty() ? nullptr : ahead.front().second, firstClip,
                             behind.empty() ? nullptr : behind.front().second}) {
            if (r) {
                out.prepared.insert(r->h);
            }
        }
    }

    for (const FeedWarmupGroup group : {FeedWarmupGroup::Home, FeedWarmupGroup::Catalog}) {
        const bool present = std::any_of(rows.begin(), rows.end(), [group](const Row& r) {
            return r.eligible && r.group == group;
        });
        if (!present) {
            continue;
        }
        const Row* best = nullptr;
        bool bestCurrent = false;
        for (const Row& r : rows) {
            if (r.group != group || !r.rect || !(r.h->canWarm && r.h->canWarm())) {
                continue;
            }
            const bool current = !r.h->isRouteCurrent || r.h->isRouteCurrent();
            if (!best || (current && !bestCurrent)
                || (current == bestCurrent && std::abs(r.distance) < std::abs(best->distance))) {
                best = &r;
                bestCurrent = current;
            }
        }
        if (best) {
            out.anchors.insert(best->h);
            out.prepared.insert(best->h);
        }
    }

    for (const int stage : {0, 1, 2}) {
        for (const FeedPreviewHandle* h : members) {
            const int of = out.playing.count(h) ? 2 : out.prepared.count(h) ? 1 : 0;
            if (of == stage) {
                out.resync.push_back(h);
            }
        }
    }
    return out;
}

// A preview with every answer under the test's control; a callback the
// configuration leaves out stays empty.
struct Preview {
    int id = 0;
    std::optional<QRectF> rect;
    QRectF viewport;
    bool eligible = true;
    bool canWarm = true;
    bool routeCurrent = true;
    std::optional<FeedWarmupGroup> group;
    std::optional<FeedScrollPosition> scroll;
    unsigned missing = 0;
    // Unregistered by this preview's resync, when set.
    Preview* victim = nullptr;
    // Unregistered and registered again by this preview's resync.
    Preview* revived = nullptr;
    FeedPreviewHandle handle;
};

enum Callback : unsigned {
    kEligible = 1,
    kRect = 2,
    kViewport = 4,
    kScroll = 8,
    kGroup = 16,
    kCanWarm = 32,
    kRoute = 64,
    kChanged = 128,
};

struct Feed {
    int size;
    unsigned seed;
    // Out of 100: how often a preview is ineligible, independent, a clip
    // card, without a group, unable to warm, on a covered route, broken,
    // missing a callback.
    int ineligible;
    int independent;
    int clipCard;
    int noGroup;
    int cannotWarm;
    int covered;
    int broken;
    int missing;
    int windows;
};

void PrintTo(const Feed& f, std::ostream* os)
{
    *os << "size " << f.size << " seed " << f.seed;
}

class FeedPreviewPassEquivalence : public ::testing::TestWithParam<Feed> {
protected:
    FeedPreviewPassEquivalence() : random(GetParam().seed) { coordinator.setFrameClock(&frames); }

    bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; }
    double between(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); }

    QRectF viewportFor(int window)
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        // Two good windows first; then an empty one, and ones whose centre
        // is no number, for which distances do not compare.
        static const QRectF kViewports[] = {QRectF(0, 0, 1280, 800), QRectF(0, 0, 400, 800), QRectF(0, 0, 800, 600),
                                            QRectF(),
                                            QRectF(0, 0, 640, 0),
                                            QRectF(0, 0, 1280, nan),
                                            QRectF(0, -inf, 1280, inf)};
        return kViewports[window % std::size(kViewports)];
    }

    std::optional<QRectF> randomRect()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        if (chance(GetParam().broken)) {
            const std::optional<QRectF> broken[] = {std::nullopt,        QRectF(0, 100, 0, 300), QRectF(0, 100, 400, -5),
                                                    QRectF(nan, 0, 9, 9), QRectF(0, 0, inf, 300), QRectF(0, -inf, 9, inf)};
            return broken[std::uniform_int_distribution<std::size_t>(0, std::size(broken) - 1)(random)];
        }
        // Cards of a few fixed sizes on a coarse grid, so that equal
        // distances and exact thresholds come up.
        const double left = 200.0 * std::uniform_int_distribution<int>(-1, 6)(random);
        const double top = 60.0 * std::uniform_int_distribution<int>(-40, 50)(random);
        const double height = chance(50) ? 300 : between(20, 900);
        return QRectF(left, top, chance(70) ? 400 : 200, height);
    }

    void shuffle(Preview& p)
    {
        const Feed& f = GetParam();
        p.rect = randomRect();
        p.viewport = viewportFor(std::uniform_int_distribution<int>(0, f.windows - 1)(random));
        p.eligible = !chance(f.ineligible);
        p.canWarm = !chance(f.cannotWarm);
        p.routeCurrent = !chance(f.covered);
        p.group = chance(f.noGroup) ? std::nullopt
                                    : std::optional<FeedWarmupGroup>(chance(60) ? FeedWarmupGroup::Home
                                                                                : FeedWarmupGroup::Catalog);
        if (chance(20)) {
            p.scroll = std::nullopt;
        } else {
            const auto direction =
                static_cast<FeedScrollPosition::UserScroll>(std::uniform_int_distribution<int>(0, 2)(random));
            p.scroll = FeedScrollPosition{chance(30), direction};
        }
    }

    Preview& add()
    {
        const Feed& f = GetParam();
        auto preview = std::make_unique<Preview>();
        Preview* p = preview.get();
        p->id = static_cast<int>(previews.size());
        shuffle(*p);
        if (chance(f.missing)) {
            p->missing = 1u << std::uniform_int_distribution<int>(0, 7)(random);
        }
        FeedPreviewHandle& h = p->handle;
        h.playsIndependently = chance(f.independent);
        h.isClipCard = chance(f.clipCard);
        if (!(p->missing & kEligible)) {
            h.isEligible = [p] { return p->eligible; };
        }
        if (!(p->missing & kRect)) {
            h.rect = [p] { return p->rect; };
        }
        if (!(p->missing & kViewport)) {
            h.viewport = [p] { return p->viewport; };
        }
        if (!(p->missing & kScroll)) {
            h.scrollPosition = [p] { return p->scroll; };
        }
        if (!(p->missing & kGroup)) {
            h.group = [p] { return p->group; };
        }
        if (!(p->missing & kCanWarm)) {
            h.canWarm = [p] { return p->canWarm; };
        }
        if (!(p->missing & kRoute)) {
            h.isRouteCurrent = [p] { return p->routeCurrent; };
        }
        if (!(p->missing & kChanged)) {
            h.onChanged = [this, p] {
                told.push_back(&p->handle);
                if (p->victim) {
                    unregister(*p->victim);
                }
                if (p->revived) {
                    unregister(*p->revived);
                    coordinator.registerHandle(&p->revived->handle);
                    members.push_back(&p->revived->handle);
                }
            };
        }
        previews.push_back(std::move(preview));
        coordinator.registerHandle(&h);
        members.push_back(&h);
        return *p;
    }

    void unregister(Preview& p)
    {
        coordinator.unregisterHandle(&p.handle);
        std::erase(members, &p.handle);
        if (modelActive == &p.handle) {
            modelActive = nullptr;
        }
    }

    // One pass of the coordinator against the model on the same members.
    void passAndCompare(int round)
    {
        const std::vector<FeedPreviewHandle*> before = members;
        const Outcome expected = decide(before, modelActive);
        told.clear();
        coordinator.schedule();
        frames.endFrame();

        // The model's resync: stage by stage in member order, each member
        // as it stands when its turn comes; a resync that unregisters a
        // preview clears it, one that registers it again brings it back
        // with nothing decided.
        std::map<const FeedPreviewHandle*, int> stage;
        std::set<const FeedPreviewHandle*> registered(before.begin(), before.end());
        std::set<const FeedPreviewHandle*> cleared;
        for (const FeedPreviewHandle* h : before) {
            stage[h] = expected.playing.count(h) ? 2 : expected.prepared.count(h) ? 1 : 0;
        }
        std::vector<const FeedPreviewHandle*> expectedTold;
        for (const int now : {0, 1, 2}) {
            for (const FeedPreviewHandle* h : before) {
                const Preview* p = previewOf(h);
                if (stage[h] != now || !registered.count(h) || (p->missing & kChanged)) {
                    continue;
                }
                expectedTold.push_back(h);
                for (const Preview* other : {p->victim, p->revived}) {
                    if (other) {
                        stage[&other->handle] = 0;
                        cleared.insert(&other->handle);
                        registered.erase(&other->handle);
                    }
                }
                if (p->revived) {
                    registered.insert(&p->revived->handle);
                }
            }
        }
        const auto& gone = cleared;
        modelActive = gone.count(expected.active) ? nullptr : expected.active;
        SCOPED_TRACE(testing::Message() << "round " << round);
        EXPECT_EQ(told, expectedTold);
        EXPECT_EQ(coordinator.active(), modelActive);
        EXPECT_EQ(coordinator.nextHomePreview(), gone.count(expected.nextHome) ? nullptr : expected.nextHome);
        // A resync that unregisters reports what still plays side by side.
        const int independent = gone.empty() ? expected.independent
                                             : static_cast<int>(std::count_if(before.begin(), before.end(), [&](auto* h) {
                                                   return !gone.count(h) && expected.playing.count(h)
                                                       && h->playsIndependently;
                                               }));
        EXPECT_EQ(queue.simultaneousPreviewVideoCount(), independent);
        for (const FeedPreviewHandle* h : before) {
            const Preview* p = previewOf(h);
            const bool member = !gone.count(h);
            const bool playing = member && expected.playing.count(h);
            const bool prepared = member && expected.prepared.count(h);
            const bool anchor = member && expected.anchors.count(h);
            const bool eligible = !(p->missing & kEligible) && p->eligible;
            const bool canWarm = !(p->missing & kCanWarm) && p->canWarm;
            SCOPED_TRACE(testing::Message() << "preview " << p->id);
            EXPECT_EQ(coordinator.isPlaying(h), playing);
            EXPECT_EQ(coordinator.isPrepared(h), prepared);
            EXPECT_EQ(coordinator.isOwner(h), playing && eligible);
            EXPECT_EQ(coordinator.shouldPrepare(h), prepared && (eligible || (anchor && canWarm)));
            EXPECT_EQ(coordinator.isWarmupAnchor(h), anchor && canWarm);
            EXPECT_EQ(coordinator.isPriorityPreparation(h),
                      (anchor && canWarm) || (member && h == expected.nextHome && eligible));
        }
    }

    Preview* previewOf(const FeedPreviewHandle* h) const
    {
        for (const auto& p : previews) {
            if (&p->handle == h) {
                return p.get();
            }
        }
        return nullptr;
    }

    std::mt19937 random;
    // Before the coordinator: the handles outlive it.
    std::vector<std::unique_ptr<Preview>> previews;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    ManualFrameClock frames;
    PreviewVideoQueue queue{timers};
    FeedPreviewCoordinator coordinator{timers, queue};
    std::vector<FeedPreviewHandle*> members;
    const FeedPreviewHandle* modelActive = nullptr;
    std::vector<const FeedPreviewHandle*> told;
};

TEST_P(FeedPreviewPassEquivalence, ScrollingMovingAndLeavingPreviewsDecideAsTheRulesDo)
{
    const Feed& f = GetParam();
    for (int i = 0; i < f.size; ++i) {
        add();
    }
    for (int round = 0; round < 40; ++round) {
        passAndCompare(round);
        // The feed scrolls by a step; some previews change their answers,
        // some leave, some arrive.
        const double step = 60.0 * std::uniform_int_distribution<int>(-6, 6)(random);
        for (const auto& p : previews) {
            if (p->rect && chance(85)) {
                p->rect->translate(0, step);
            } else if (chance(50)) {
                shuffle(*p);
            }
            if (chance(5)) {
                p->eligible = !p->eligible;
            }
            if (chance(5)) {
                p->routeCurrent = !p->routeCurrent;
            }
            if (chance(3)) {
                p->handle.playsIndependently = !p->handle.playsIndependently;
            }
            if (chance(3)) {
                p->handle.isClipCard = !p->handle.isClipCard;
            }
        }
        if (!members.empty() && chance(30)) {
            unregister(*previewOf(members[std::uniform_int_distribution<std::size_t>(0, members.size() - 1)(random)]));
        }
        if (chance(30)) {
            add();
        }
    }
}

TEST_P(FeedPreviewPassEquivalence, AResyncThatUnregistersOthersLeavesThemOut)
{
    const Feed& f = GetParam();
    for (int i = 0; i < f.size; ++i) {
        add();
    }
    for (int round = 0; round < 12; ++round) {
        for (const auto& p : previews) {
            p->victim = nullptr;
            p->revived = nullptr;
        }
        // A few previews take another one down while they resync, as a
        // preview that closes its page would, and in odd rounds one puts
        // another back at once, as one that rebuilds it would.
        const auto anyMember = [this] {
            return previewOf(members[std::uniform_int_distribution<std::size_t>(0, members.size() - 1)(random)]);
        };
        for (int k = 0; k < 3 && members.size() > 1; ++k) {
            anyMember()->victim = anyMember();
        }
        if (round % 2 == 1 && members.size() > 1) {
            Preview* by = anyMember();
            by->victim = nullptr;
            by->revived = anyMember();
        }
        passAndCompare(round);
        for (const auto& p : previews) {
            p->victim = nullptr;
            p->revived = nullptr;
            if (!std::count(members.begin(), members.end(), &p->handle) && chance(50)) {
                coordinator.registerHandle(&p->handle);
                members.push_back(&p->handle);
            }
            if (p->rect) {
                p->rect->translate(0, 120);
            }
        }
    }
}

// size, seed, then percentages: ineligible, independent, clip card, no
// group, cannot warm, covered route, broken, missing callback; windows.
const Feed kFeeds[] = {
    {1, 1, 10, 10, 20, 20, 20, 20, 10, 10, 1},
    {3, 2, 20, 0, 30, 10, 30, 30, 0, 0, 1},
    {12, 3, 10, 20, 20, 20, 20, 30, 5, 5, 1},
    {12, 4, 40, 40, 10, 50, 50, 50, 20, 20, 3},
    {40, 5, 5, 10, 20, 10, 10, 10, 5, 5, 2},
    {40, 6, 30, 60, 30, 30, 40, 40, 10, 10, 5},
    {80, 7, 0, 0, 50, 0, 0, 0, 0, 0, 1},
    {80, 8, 15, 25, 25, 25, 25, 25, 15, 15, 4},
    {200, 9, 5, 20, 20, 5, 5, 5, 2, 2, 1},
    {200, 10, 50, 50, 50, 50, 50, 50, 30, 30, 5},
    {30, 11, 10, 10, 20, 10, 30, 30, 5, 5, 7},
    {120, 12, 20, 20, 20, 20, 20, 20, 10, 10, 7},
};

INSTANTIATE_TEST_SUITE_P(Feeds, FeedPreviewPassEquivalence, ::testing::ValuesIn(kFeeds));

} // namespace vesk::test::pass_model
