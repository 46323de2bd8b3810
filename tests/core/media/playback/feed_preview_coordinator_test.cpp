#include "core/media/playback/feed_preview_coordinator.h"

#include "core/media/playback/preview_video_queue.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/manual_frame_clock.h"
#include "core/util/clock.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace vesk::test {
namespace {

using Scroll = FeedScrollPosition::UserScroll;

struct AheadCase {
    bool hasActive;
    std::optional<FeedScrollPosition> position;
    bool below;
};

TEST(FeedAheadIsBelow, Table)
{
    const AheadCase cases[] = {
        {false, FeedScrollPosition{false, Scroll::Forward}, true},
        {true, std::nullopt, true},
        {true, FeedScrollPosition{false, Scroll::Idle}, true},
        {true, FeedScrollPosition{false, Scroll::Reverse}, true},
        {true, FeedScrollPosition{false, Scroll::Forward}, false},
        {true, FeedScrollPosition{true, Scroll::Forward}, true},
        {true, FeedScrollPosition{true, Scroll::Idle}, false},
        {true, FeedScrollPosition{true, Scroll::Reverse}, false},
    };
    for (const AheadCase& c : cases) {
        EXPECT_EQ(feedAheadIsBelow(c.hasActive, c.position), c.below)
            << c.hasActive << " " << (c.position ? int(c.position->axisUp) * 10 + int(c.position->direction) : -1);
    }
}

// A preview in a 400 × 800 viewport whose place a test sets.
struct Stub {
    QString name;
    QRectF rect;
    bool eligible = true;
    bool canWarm = true;
    bool routeCurrent = true;
    std::optional<FeedWarmupGroup> group;
    std::optional<FeedScrollPosition> scroll;
    FeedPreviewHandle handle;
};

class FeedPreviewCoordinatorTest : public ::testing::Test {
protected:
    FeedPreviewCoordinatorTest() { coordinator.setFrameClock(&frames); }

    Stub& add(const QString& name, QRectF rect, bool independent = false, bool register_ = true)
    {
        auto stub = std::make_unique<Stub>();
        Stub* s = stub.get();
        s->name = name;
        s->rect = rect;
        s->handle.isEligible = [s] { return s->eligible; };
        s->handle.rect = [s] { return std::optional<QRectF>(s->rect); };
        s->handle.viewport = [] { return QRectF(0, 0, 400, 800); };
        s->handle.scrollPosition = [s] { return s->scroll; };
        s->handle.onChanged = [this, s] { resynced.append(s->name); };
        s->handle.playsIndependently = independent;
        s->handle.group = [s] { return s->group; };
        s->handle.canWarm = [s] { return s->canWarm; };
        s->handle.isRouteCurrent = [s] { return s->routeCurrent; };
        stubs.push_back(std::move(stub));
        if (register_) {
            coordinator.registerHandle(&s->handle);
        }
        return *s;
    }

    // A 400 × 300 card whose top is at `top`.
    static QRectF card(double top) { return QRectF(0, top, 400, 300); }

    // What a preview does after it moved: ask, then the frame ends.
    void pass()
    {
        resynced.clear();
        coordinator.schedule();
        frames.endFrame();
    }

    bool playing(const Stub& s) const { return coordinator.isOwner(&s.handle); }
    bool prepared(const Stub& s) const { return coordinator.shouldPrepare(&s.handle); }

    // Before the coordinator: the handles outlive it.
    std::vector<std::unique_ptr<Stub>> stubs;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    ManualFrameClock frames;
    PreviewVideoQueue queue{timers};
    FeedPreviewCoordinator coordinator{timers, queue};
    QStringList resynced;
};

TEST_F(FeedPreviewCoordinatorTest, TheActivePreviewKeepsItsSlotAtFortyFivePercentAndLosesItAtThirtyNine)
{
    Stub& a = add(QStringLiteral("a"), card(250));
    pass();
    ASSERT_EQ(coordinator.active(), &a.handle);
    // A slides up to 45 % visible; B is nearer the centre.
    a.rect = card(-165);
    Stub& b = add(QStringLiteral("b"), card(300));
    pass();
    EXPECT_NEAR(coordinator.fraction(&a.handle), 0.45, 1e-9);
    EXPECT_EQ(coordinator.active(), &a.handle);
    EXPECT_TRUE(playing(a));
    EXPECT_FALSE(playing(b));
    a.rect = card(-183);
    pass();
    EXPECT_NEAR(coordinator.fraction(&a.handle), 0.39, 1e-9);
    EXPECT_EQ(coordinator.active(), &b.handle);
    EXPECT_TRUE(playing(b));
    EXPECT_FALSE(playing(a));
}

TEST_F(FeedPreviewCoordinatorTest, IndependentCardsPlaySideBySideAndFourOfThemPrepareNoNeighbour)
{
    // 60 % visible: 180 of 300 rows on screen.
    Stub& one = add(QStringLiteral("one"), QRectF(0, -120, 200, 300), true);
    Stub& two = add(QStringLiteral("two"), QRectF(200, -120, 200, 300), true);
    Stub& below = add(QStringLiteral("below"), card(900));
    pass();
    EXPECT_TRUE(playing(one));
    EXPECT_TRUE(playing(two));
    EXPECT_EQ(coordinator.active(), nullptr) << "independent cards never take the slot";
    EXPECT_EQ(queue.simultaneousPreviewVideoCount(), 2);
    EXPECT_TRUE(prepared(below));

    add(QStringLiteral("three"), QRectF(0, 620, 200, 300), true);
    add(QStringLiteral("four"), QRectF(200, 620, 200, 300), true);
    pass();
    EXPECT_EQ(queue.simultaneousPreviewVideoCount(), 4);
    EXPECT_FALSE(prepared(below)) << "no neighbour while four play side by side";
}

TEST_F(FeedPreviewCoordinatorTest, WithNoActivePreviewTheNearestBelowAndAboveArePrepared)
{
    Stub& above = add(QStringLiteral("above"), card(-400));
    Stub& farAbove = add(QStringLiteral("farAbove"), card(-900));
    Stub& belowNear = add(QStringLiteral("belowNear"), card(850));
    Stub& belowFar = add(QStringLiteral("belowFar"), card(1300));
    Stub& outOfReach = add(QStringLiteral("outOfReach"), card(2100));
    pass();
    EXPECT_EQ(coordinator.active(), nullptr);
    for (const Stub* s : {&above, &farAbove, &belowNear, &belowFar, &outOfReach}) {
        EXPECT_FALSE(playing(*s)) << s->name.toStdString();
    }
    EXPECT_TRUE(prepared(belowNear));
    EXPECT_TRUE(prepared(above));
    EXPECT_FALSE(prepared(farAbove));
    EXPECT_FALSE(prepared(belowFar));
    EXPECT_FALSE(prepared(outOfReach));
}

TEST_F(FeedPreviewCoordinatorTest, ScrollingBackMakesThePreviewsAboveAhead)
{
    Stub& active = add(QStringLiteral("active"), card(250));
    Stub& above = add(QStringLiteral("above"), card(-400));
    Stub& below = add(QStringLiteral("below"), card(700));
    above.group = FeedWarmupGroup::Home;
    below.group = FeedWarmupGroup::Home;
    active.scroll = FeedScrollPosition{false, Scroll::Reverse};
    pass();
    EXPECT_EQ(coordinator.nextHomePreview(), &below.handle);
    active.scroll = FeedScrollPosition{false, Scroll::Forward};
    pass();
    EXPECT_EQ(coordinator.nextHomePreview(), &above.handle);
    EXPECT_TRUE(coordinator.isPriorityPreparation(&above.handle));
}

TEST_F(FeedPreviewCoordinatorTest, ACoveredRouteGivesTheAnchorOnlyWhenNoCurrentMemberCanWarm)
{
    Stub& covered = add(QStringLiteral("covered"), card(250));
    Stub& current = add(QStringLiteral("current"), card(1500));
    covered.group = FeedWarmupGroup::Home;
    current.group = FeedWarmupGroup::Home;
    covered.routeCurrent = false;
    pass();
    EXPECT_TRUE(coordinator.isWarmupAnchor(&current.handle)) << "the current route goes first, though farther";
    EXPECT_FALSE(coordinator.isWarmupAnchor(&covered.handle));
    EXPECT_TRUE(prepared(current));
    current.canWarm = false;
    pass();
    EXPECT_TRUE(coordinator.isWarmupAnchor(&covered.handle));
}

TEST_F(FeedPreviewCoordinatorTest, EachGroupHasItsAnchorNearestTheCentre)
{
    Stub& home = add(QStringLiteral("home"), card(250));
    Stub& homeFar = add(QStringLiteral("homeFar"), card(-200));
    Stub& catalog = add(QStringLiteral("catalog"), card(700));
    home.group = FeedWarmupGroup::Home;
    homeFar.group = FeedWarmupGroup::Home;
    catalog.group = FeedWarmupGroup::Catalog;
    pass();
    EXPECT_TRUE(coordinator.isWarmupAnchor(&home.handle));
    EXPECT_FALSE(coordinator.isWarmupAnchor(&homeFar.handle));
    EXPECT_TRUE(coordinator.isWarmupAnchor(&catalog.handle));
}

// Members of one anchor case: where the card's top is and what it answers.
struct AnchorMember {
    double top;
    std::optional<FeedWarmupGroup> group;
    bool canWarm;
    bool routeCurrent;
    // Far out a card needs some height to keep one in doubles.
    double height = 300;
};

struct AnchorCase {
    const char* what;
    std::vector<AnchorMember> members;
    // Index of the expected anchor, or -1 for none.
    int anchor;
};

TEST_F(FeedPreviewCoordinatorTest, AnchorsComeFromFarMembersHugeDistancesAndKnownGroupsOnly)
{
    constexpr auto home = FeedWarmupGroup::Home;
    const AnchorCase cases[] = {
        {"beyond a neighbour's reach, the nearer of two far cards",
         {{250, home, false, true}, {5000, home, true, true}, {-4000, home, true, true}},
         2},
        {"distances near the largest double still give the nearest current card",
         {{250, home, true, false}, {1e308, home, true, true, 1e300}, {-1.5e308, home, true, true, 1e300}},
         1},
        {"distances near the largest double, and no current card can warm",
         {{1e308, home, true, false, 1e300}, {-1.5e308, home, true, false, 1e300}, {250, home, false, true}},
         0},
        {"a group of no known value is none",
         {{250, static_cast<FeedWarmupGroup>(7), true, true}},
         -1},
    };
    for (const AnchorCase& c : cases) {
        std::vector<Stub*> members;
        for (const AnchorMember& m : c.members) {
            Stub& s = add(QStringLiteral("m"), QRectF(0, m.top, 400, m.height));
            s.group = m.group;
            s.canWarm = m.canWarm;
            s.routeCurrent = m.routeCurrent;
            members.push_back(&s);
        }
        pass();
        for (std::size_t i = 0; i < members.size(); ++i) {
            EXPECT_EQ(coordinator.isWarmupAnchor(&members[i]->handle), static_cast<int>(i) == c.anchor)
                << c.what << ", member " << i;
        }
        for (Stub* s : members) {
            coordinator.unregisterHandle(&s->handle);
        }
    }
}

TEST_F(FeedPreviewCoordinatorTest, AnAnswerThatChangesTheMembersMakesThePassGiveWayToAFreshOne)
{
    Stub& a = add(QStringLiteral("a"), card(250));
    Stub& b = add(QStringLiteral("b"), card(700));
    Stub& c = add(QStringLiteral("c"), card(1100), false, false);
    int asked = 0;
    // The first answer takes b out, the second brings c in, as previews
    // torn down or built while the pass reads them would.
    a.handle.isEligible = [&] {
        ++asked;
        if (asked == 1) {
            coordinator.unregisterHandle(&b.handle);
        } else if (asked == 2) {
            coordinator.registerHandle(&c.handle);
        }
        return a.eligible;
    };
    for (int round = 0; round < 2; ++round) {
        pass();
        EXPECT_TRUE(resynced.isEmpty()) << "round " << round << ": nobody is told what a stale pass decided";
        EXPECT_TRUE(coordinator.scheduled()) << "round " << round;
    }
    pass();
    EXPECT_EQ(resynced, QStringList({QStringLiteral("c"), QStringLiteral("a")})) << "c waits as the neighbour below";
    EXPECT_TRUE(playing(a));
    EXPECT_FALSE(prepared(b));
    EXPECT_EQ(coordinator.memberCount(), 2);
}

TEST_F(FeedPreviewCoordinatorTest, ReleasesComeBeforePreparationsAndPreparationsBeforePlayback)
{
    add(QStringLiteral("play"), card(250));
    add(QStringLiteral("release"), card(3000));
    add(QStringLiteral("prepare"), card(700));
    pass();
    EXPECT_EQ(resynced, QStringList({QStringLiteral("release"), QStringLiteral("prepare"), QStringLiteral("play")}));
}

TEST_F(FeedPreviewCoordinatorTest, BrokenRectanglesCountAsInvisibleAndAreNoCandidates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QRectF broken[] = {QRectF(0, 100, 0, 300), QRectF(0, 100, 400, -5), QRectF(nan, 100, 400, 300),
                             QRectF(0, 100, inf, 300), QRectF(0, -inf, 400, inf)};
    for (const QRectF& rect : broken) {
        Stub& s = add(QStringLiteral("broken"), rect);
        s.group = FeedWarmupGroup::Home;
        pass();
        EXPECT_EQ(coordinator.fraction(&s.handle), 0.0);
        EXPECT_FALSE(prepared(s));
        EXPECT_FALSE(coordinator.isWarmupAnchor(&s.handle));
        coordinator.unregisterHandle(&s.handle);
    }
}

TEST_F(FeedPreviewCoordinatorTest, TheTickerRunsWhileHandlesAreRegistered)
{
    Stub& only = add(QStringLiteral("only"), card(250), false, false);
    EXPECT_FALSE(coordinator.tickerRunning());
    coordinator.registerHandle(&only.handle);
    EXPECT_TRUE(coordinator.tickerRunning());
    pass();
    EXPECT_FALSE(coordinator.scheduled());
    clock.advance(FeedPreviewCoordinator::kTickMicros);
    EXPECT_TRUE(coordinator.scheduled()) << "the tick asks for a pass";
    EXPECT_TRUE(coordinator.tickerRunning());
    coordinator.unregisterHandle(&only.handle);
    EXPECT_FALSE(coordinator.tickerRunning());
    EXPECT_EQ(coordinator.active(), nullptr);
    coordinator.registerHandle(&only.handle);
    EXPECT_TRUE(coordinator.tickerRunning());
}

TEST_F(FeedPreviewCoordinatorTest, ManyRequestsInOneFrameMakeOnePass)
{
    add(QStringLiteral("a"), card(250));
    coordinator.schedule();
    coordinator.schedule();
    EXPECT_EQ(frames.pendingCount(), 1);
    pass();
    EXPECT_EQ(resynced, QStringList{QStringLiteral("a")});
}

TEST(FeedAudioSession, TheFeedSwitchFlipsAloneAndTheChatClipsSwitchStays)
{
    FeedAudioSession feeds;
    FeedAudioSession chatClips;
    int notified = 0;
    QObject::connect(&feeds, &FeedAudioSession::mutedChanged, [&notified] { ++notified; });
    EXPECT_TRUE(feeds.muted());
    EXPECT_FALSE(feeds.toggle());
    EXPECT_FALSE(feeds.muted());
    EXPECT_TRUE(chatClips.muted());
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(feeds.toggle());
    EXPECT_EQ(notified, 2);
}

} // namespace
} // namespace vesk::test
