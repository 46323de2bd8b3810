#include "core/api/tolvane_api_exception.h"
#include "core/state/feeds/feed_refresh.h"
#include "core/state/chat/neutral_app_state_chat.h"
#include "core/state/content/neutral_app_state_content.h"
#include "core/state/vesks/neutral_app_state_vesks.h"
#include "core/util/async/one_shot.h"
#include "tests/support/core/fake_state_host.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

// A load that counts its starts and, while `gate` is set, waits for it.
struct CountedLoad {
    int starts = 0;
    std::optional<OneShot<void>> gate;
    std::exception_ptr failure;

    QCoro::Task<void> run()
    {
        ++starts;
        std::optional<OneShot<void>> wait = gate;
        std::exception_ptr fail = failure;
        if (wait) {
            QCoro::Task<void> gated = wait->wait();
            co_await std::move(gated);
        }
        if (fail) {
            std::rethrow_exception(fail);
        }
    }
};

class CountingContent final : public NeutralAppStateContent {
public:
    QCoro::Task<void> loadFeed() override { return feed.run(); }
    QCoro::Task<void> loadStories() override { return storyLoad.run(); }
    QCoro::Task<void> loadShorts(OneShot<void>) override { return shortClips.run(); }
    QCoro::Task<void> loadHomeCompanionClips() override { return companions.run(); }
    QCoro::Task<void> loadCatalogRecommendations(bool reportFailures) override
    {
        reportedFailures = reportFailures;
        return catalog.run();
    }
    void applyReportedContentVisibility() override { ++reportedHidings; }

    CountedLoad feed, storyLoad, shortClips, companions, catalog;
    bool reportedFailures = false;
    int reportedHidings = 0;
};

class CountingChat final : public NeutralAppStateChat {
public:
    using NeutralAppStateChat::NeutralAppStateChat;
    QCoro::Task<void> loadLiveStreams() override { return live.run(); }
    CountedLoad live;
};

class CountingVesks final : public NeutralAppStateVesks {
public:
    QCoro::Task<void> loadVesks() override { return vesksLoad.run(); }
    QCoro::Task<void> loadCatalogRecentVeskDetails() override { return recents.run(); }
    CountedLoad vesksLoad, recents;
};

class FeedRefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me")));
    }

    FakeStateHost host;
    CountingContent content;
    CountingChat chat{host};
    CountingVesks vesks;
    FeedRefresh refresh{host, content, chat, vesks};
};

TEST_F(FeedRefreshTest, TwoHomeRefreshesInARowStartTheFiveLoadsOnce)
{
    content.feed.gate.emplace();
    TaskProbe<void> first(refresh.refreshHomeFeed());
    TaskProbe<void> second(refresh.refreshHomeFeed());
    ASSERT_TRUE(waitUntil([&] { return content.feed.starts == 1; }));
    EXPECT_TRUE(host.homeFeedLoading);
    EXPECT_EQ(content.storyLoad.starts, 1);
    EXPECT_EQ(content.shortClips.starts, 1);
    EXPECT_EQ(content.companions.starts, 1);
    EXPECT_EQ(chat.live.starts, 1);
    TaskProbe<void> third(refresh.refreshHomeFeed());
    EXPECT_FALSE(first.done() || second.done() || third.done());
    content.feed.gate->complete();
    ASSERT_TRUE(first.wait() && second.wait() && third.wait());
    EXPECT_EQ(content.feed.starts, 1);
    EXPECT_EQ(host.homeFeedRevision, 1);
    EXPECT_EQ(host.homeFeedLoadingChanges, QList<bool>({true, false}));
    EXPECT_TRUE(host.remoteSynced);
    EXPECT_FALSE(host.error().has_value());
    EXPECT_EQ(content.reportedHidings, 1);
    EXPECT_FALSE(refresh.hasSurfaceRefresh(QStringLiteral("home")));
}

TEST_F(FeedRefreshTest, BlockedStatesCompleteAtOnceWithoutNotifying)
{
    struct Case {
        const char* name;
        std::function<void()> block;
    };
    const Case cases[] = {
        {"mandatory update", [this] { host.mandatoryUpdate = true; }},
        {"binding blocked", [this] { host.bindingBlocked = true; }},
        {"disposed", [this] { host.dispose(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.block();
        TaskProbe<void> home(refresh.refreshHomeFeed());
        TaskProbe<void> catalog(refresh.refreshCatalogFeed());
        EXPECT_TRUE(home.done() && catalog.done());
    }
    EXPECT_EQ(host.emits, 0);
    EXPECT_EQ(content.feed.starts, 0);
}

TEST_F(FeedRefreshTest, AFailedFeedLoadKeepsTheRevisionButStillClearsTheLoadingFlag)
{
    content.homeFeedUnavailable = true;
    TaskProbe<void> home(refresh.refreshHomeFeed());
    ASSERT_TRUE(home.wait());
    EXPECT_EQ(host.homeFeedRevision, 0);
    EXPECT_FALSE(host.homeFeedLoading);
}

TEST_F(FeedRefreshTest, FailuresGoToTheErrorTextAndTheFutureCompletesNormally)
{
    struct Case {
        const char* name;
        std::exception_ptr failure;
        std::optional<QString> error;
        int expiries;
        int legalRecords;
    };
    const Case cases[] = {
        {"service error", std::make_exception_ptr(TolvaneApiException(500, QStringLiteral("down"))),
         QStringLiteral("TolvaneApiException(500): down"), 0, 1},
        {"legal acceptance", std::make_exception_ptr(TolvaneApiException(403, QStringLiteral("legal_acceptance_required"))),
         QStringLiteral("TolvaneApiException(403): legal_acceptance_required"), 0, 2},
        {"other error", std::make_exception_ptr(StateError(QStringLiteral("broken"))), QStringLiteral("Bad state: broken"), 0,
         2},
        {"invalid session", std::make_exception_ptr(TolvaneApiException(401, QStringLiteral("expired"))), std::nullopt, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me")));
        host.setError(std::nullopt);
        host.remoteSynced = false;
        content.storyLoad.failure = c.failure;
        TaskProbe<void> home(refresh.refreshHomeFeed());
        ASSERT_TRUE(home.wait());
        EXPECT_FALSE(home.failed());
        EXPECT_EQ(host.error(), c.error);
        EXPECT_EQ(host.authExpiries, c.expiries);
        EXPECT_EQ(host.legalDenials.size(), c.legalRecords);
        EXPECT_FALSE(host.remoteSynced);
        EXPECT_FALSE(host.homeFeedLoading);
    }
}

TEST_F(FeedRefreshTest, TheFifteenSecondLimitEndsTheRefreshWithAnError)
{
    content.catalog.gate.emplace();
    TaskProbe<void> catalog(refresh.refreshCatalogFeed());
    ASSERT_TRUE(waitUntil([&] { return content.catalog.starts == 1; }));
    EXPECT_TRUE(content.reportedFailures);
    EXPECT_TRUE(refresh.catalogFeedLoading());
    host.advanceMillis(14'999);
    EXPECT_FALSE(catalog.done());
    host.advanceMillis(1);
    ASSERT_TRUE(catalog.wait());
    EXPECT_FALSE(catalog.failed());
    ASSERT_TRUE(host.error().has_value());
    EXPECT_TRUE(host.error()->contains(QStringLiteral("Feed refresh time limit exceeded")));
    EXPECT_FALSE(refresh.catalogFeedLoading());
    // The vesks loaded, so the recent details started in the background.
    EXPECT_EQ(vesks.vesksLoad.starts, 1);
    EXPECT_EQ(vesks.recents.starts, 1);
    content.catalog.gate->complete();
}

TEST_F(FeedRefreshTest, AfterAnAccountSwitchANewRefreshStartsAndTheOldOneStaysQuiet)
{
    content.feed.gate.emplace();
    TaskProbe<void> old(refresh.refreshHomeFeed());
    ASSERT_TRUE(waitUntil([&] { return content.feed.starts == 1; }));
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    OneShot<void> firstGate = *content.feed.gate;
    content.feed.gate.emplace();
    TaskProbe<void> fresh(refresh.refreshHomeFeed());
    ASSERT_TRUE(waitUntil([&] { return content.feed.starts == 2; }));
    const int emitsBefore = host.emits;
    firstGate.complete();
    ASSERT_TRUE(old.wait());
    EXPECT_EQ(host.emits, emitsBefore);
    EXPECT_TRUE(refresh.hasSurfaceRefresh(QStringLiteral("home")));
    EXPECT_TRUE(host.homeFeedLoading); // the new account's refresh still runs
    content.feed.gate->complete();
    ASSERT_TRUE(fresh.wait());
    EXPECT_FALSE(refresh.hasSurfaceRefresh(QStringLiteral("home")));
    EXPECT_EQ(host.homeFeedRevision, 1);
}

TEST_F(FeedRefreshTest, AClipRefreshLoadsNothingWhenTheModeChangedBeforeItRan)
{
    TaskProbe<void> forYou(refresh.refreshShortFeed());
    EXPECT_TRUE(refresh.hasSurfaceRefresh(QStringLiteral("shorts:for_you")));
    content.clipFeedMode = QStringLiteral("following");
    ASSERT_TRUE(forYou.wait());
    EXPECT_EQ(content.shortClips.starts, 0);
    TaskProbe<void> following(refresh.refreshShortFeed());
    EXPECT_TRUE(refresh.hasSurfaceRefresh(QStringLiteral("shorts:following")));
    ASSERT_TRUE(following.wait());
    EXPECT_EQ(content.shortClips.starts, 1);
    EXPECT_EQ(chat.live.starts, 1);
}

TEST_F(FeedRefreshTest, TheLiveCatalogLoadsOnlySignedInAndUnlocked)
{
    host.locked = true;
    TaskProbe<void> locked(refresh.refreshLiveCatalog());
    ASSERT_TRUE(locked.wait());
    host.locked = false;
    host.signOut();
    TaskProbe<void> signedOut(refresh.refreshLiveCatalog());
    ASSERT_TRUE(signedOut.wait());
    EXPECT_EQ(chat.live.starts, 0);
    host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me")));
    chat.live.failure = std::make_exception_ptr(TolvaneApiException(503, QStringLiteral("busy")));
    TaskProbe<void> failing(refresh.refreshLiveCatalog());
    ASSERT_TRUE(failing.wait());
    EXPECT_EQ(failing.errorText(), QStringLiteral("TolvaneApiException(503): busy"));
    chat.live.failure = nullptr;
    TaskProbe<void> loaded(refresh.refreshLiveCatalog());
    ASSERT_TRUE(loaded.wait());
    EXPECT_EQ(chat.live.starts, 2);
    EXPECT_EQ(host.emits, 1);
}

TEST_F(FeedRefreshTest, CatalogPagingAndClipFeedLoadingAnswers)
{
    EXPECT_FALSE(refresh.catalogHasMore());
    content.catalogCursors.insert(QStringLiteral("media"), QStringLiteral("c1"));
    EXPECT_TRUE(refresh.catalogHasMore());
    EXPECT_FALSE(refresh.catalogHasMoreClips());
    content.catalogCursors.insert(QStringLiteral("shorts"), QStringLiteral("c2"));
    EXPECT_TRUE(refresh.catalogHasMoreClips());
    EXPECT_FALSE(refresh.shortFeedLoading());
    content.clipFeedLoadBoundary = host.captureAccountBoundary();
    EXPECT_TRUE(refresh.shortFeedLoading());
    host.signOut();
    EXPECT_FALSE(refresh.shortFeedLoading());
}

} // namespace
} // namespace vesk::test
