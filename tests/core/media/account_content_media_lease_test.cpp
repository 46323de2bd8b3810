#include "core/media/state/account_content_media_lease.h"

#include "core/media/playback/playback_lookups.h"
#include "core/media/media_playback_priority.h"
#include "core/state/app_state.h"
#include "core/state/app_state_services.h"
#include "core/state/feeds/feed_images.h"
#include "core/state/parts/account_parts.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

namespace vesk::test::account_lease {
namespace {

const QString kPost = QStringLiteral("/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/");
const QString kVideoPath = kPost + u"7c9e6679-7425-40de-944b-e07fc1f90ae7/video/"_qs;

QString imagePath(int index)
{
    return kPost + QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90a%1/image/").arg(index, 2, 10, QLatin1Char('0'));
}

QUrl at(const QString& path)
{
    return QUrl(QStringLiteral("https://api.vesk.test") + path);
}

const QString kSource = QString(64, u'a');
const QString kMaster = u"?rendition=master&generation="_qs + QString(32, u'c') + u"&source="_qs + kSource;

ScriptedResponse manifestAnswer()
{
    return ScriptedResponse::json(
        200, (u"{\"schema\":1,\"original_url\":\"?source="_qs + kSource + u"\",\"hls_url\":\""_qs + kMaster + u"\"}"_qs)
                 .toUtf8());
}

// The account lease over a real state whose API client talks to the fake
// service; timers are fake.
class AccountContentMediaLeaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        AppStateServices services;
        services.preferences = std::make_shared<InMemoryPreferencesStore>();
        services.secureStore = std::make_shared<InMemorySecureStore>();
        services.api.baseUrl = QStringLiteral("https://api.vesk.test/api");
        services.timers = timers;
        services.clock = &clock;
        state = std::make_unique<AppState>(std::move(services));
        state->setSessionCredentials(QStringLiteral("token-a"), QStringLiteral("Token"), QStringLiteral("session-1"));
    }

    void TearDown() override
    {
        if (!state) {
            return;
        }
        for (const auto& made : leases) {
            made->close();
        }
        EXPECT_EQ(state->api()->mediaPlaybackPriority().activeForegroundReads(), 0);
        EXPECT_EQ(state->accountParts().playbackLookups().size(), 0);
    }

    std::shared_ptr<AccountContentMediaLease> lease(std::function<void()> onInvalidated = {})
    {
        AccountContentMediaLease::AccountOptions options;
        options.onInvalidated = std::move(onInvalidated);
        leases.push_back(std::make_shared<AccountContentMediaLease>(*state, std::move(options)));
        return leases.back();
    }

    FakeService service;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    std::unique_ptr<AppState> state;
    std::vector<std::shared_ptr<AccountContentMediaLease>> leases;
};

TEST_F(AccountContentMediaLeaseTest, TwoLeasesAskingForOneVideoShareOneManifestRequest)
{
    service.on("GET", kVideoPath, ScriptedResponse::held(manifestAnswer()));
    const auto first = lease();
    const auto second = lease();
    TaskProbe<QUrl> a(first->playbackSource(at(kVideoPath)));
    TaskProbe<QUrl> b(second->playbackSource(at(kVideoPath)));
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_EQ(state->accountParts().playbackLookups().size(), 1);
    service.releaseHeld();
    ASSERT_TRUE(a.wait());
    ASSERT_TRUE(b.wait());
    ASSERT_FALSE(a.failed()) << a.errorText().toStdString();
    ASSERT_FALSE(b.failed()) << b.errorText().toStdString();
    EXPECT_EQ(a.value(), QUrl(at(kVideoPath).toString() + kMaster));
    EXPECT_EQ(b.value(), a.value());
    EXPECT_EQ(service.requests().size(), 1);
    EXPECT_EQ(state->accountParts().playbackLookups().size(), 0);
}

TEST_F(AccountContentMediaLeaseTest, TheLookupEndsOnlyWhenItsLastWaiterLeaves)
{
    service.on("GET", kVideoPath, ScriptedResponse::held(manifestAnswer()));
    const auto leaving = lease();
    const auto staying = lease();
    TaskProbe<QUrl> left(leaving->playbackSource(at(kVideoPath)));
    TaskProbe<QUrl> stayed(staying->playbackSource(at(kVideoPath)));
    ASSERT_TRUE(service.waitForHeld(1));
    leaving->close();
    EXPECT_EQ(leaving->playbackJoinCount(), 0);
    EXPECT_FALSE(waitUntil([&] { return service.connectionsClosed() > 0; }, std::chrono::milliseconds(100)))
        << "the other waiter still waits";
    service.releaseHeld();
    ASSERT_TRUE(left.wait());
    EXPECT_EQ(left.errorText(), QStringLiteral("Bad state: media_account_changed"));
    ASSERT_TRUE(stayed.wait());
    ASSERT_FALSE(stayed.failed()) << stayed.errorText().toStdString();
    EXPECT_EQ(stayed.value(), QUrl(at(kVideoPath).toString() + kMaster));

    service.on("GET", kVideoPath, ScriptedResponse::held(manifestAnswer()));
    const auto one = lease();
    const auto two = lease();
    TaskProbe<QUrl> x(one->playbackSource(at(kVideoPath)));
    TaskProbe<QUrl> y(two->playbackSource(at(kVideoPath)));
    ASSERT_TRUE(waitUntil([&] { return service.holdsReached() == 2; }));
    EXPECT_EQ(service.requests().size(), 2);
    const int closed = service.connectionsClosed();
    one->close();
    two->close();
    ASSERT_TRUE(x.wait());
    ASSERT_TRUE(y.wait());
    EXPECT_EQ(y.errorText(), QStringLiteral("Bad state: media_account_changed"));
    EXPECT_TRUE(service.waitForConnectionsClosed(closed + 1)) << "the manifest request is cancelled";
    EXPECT_EQ(state->accountParts().playbackLookups().size(), 0);
    EXPECT_EQ(two->playbackJoinCount(), 0);
    service.releaseHeld();
}

TEST_F(AccountContentMediaLeaseTest, AfterASignOutEveryLeaseClosesAtTheNextNotification)
{
    int firstCalls = 0;
    int secondCalls = 0;
    const auto first = lease([&] { ++firstCalls; });
    const auto second = lease([&] { ++secondCalls; });
    state->notifyListeners();
    EXPECT_FALSE(first->isClosed());
    state->setSessionCredentials(std::nullopt, QString(), std::nullopt);
    EXPECT_FALSE(first->isClosed()) << "until the state says so";
    state->notifyListeners();
    state->notifyListeners();
    EXPECT_TRUE(first->isClosed());
    EXPECT_TRUE(second->isClosed());
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);
    TaskProbe<QUrl> after(first->playbackSource(at(kVideoPath)));
    ASSERT_TRUE(after.wait());
    EXPECT_EQ(after.errorText(), QStringLiteral("Bad state: media_account_changed"));
}

TEST_F(AccountContentMediaLeaseTest, AScopedFeedImageReadByTwoLeasesIsFetchedOnce)
{
    service.on("GET", imagePath(1), ScriptedResponse::held(ScriptedResponse::text(200, "PNGDATA", "image/png")));
    const auto first = lease();
    const auto second = lease();
    ASSERT_TRUE(FeedImages::isScopedFeedImage(at(imagePath(1))));
    TaskProbe<QByteArray> a(first->imageBytes(at(imagePath(1))));
    TaskProbe<QByteArray> b(second->imageBytes(at(imagePath(1))));
    ASSERT_TRUE(service.waitForHeld(1));
    service.releaseHeld();
    ASSERT_TRUE(a.wait());
    ASSERT_TRUE(b.wait());
    ASSERT_FALSE(a.failed()) << a.errorText().toStdString();
    EXPECT_EQ(a.value(), QByteArrayLiteral("PNGDATA"));
    EXPECT_EQ(b.value(), QByteArrayLiteral("PNGDATA"));
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(AccountContentMediaLeaseTest, FeedImagesReadAtMostFourAtOnceForegroundFirst)
{
    for (int i = 1; i <= 6; ++i) {
        service.on("GET", imagePath(i), ScriptedResponse::held(ScriptedResponse::text(200, "IMG", "image/png")));
    }
    FeedImages& images = state->accountParts().feedImages();
    std::vector<std::unique_ptr<TaskProbe<void>>> prefetches;
    for (int i = 1; i <= 5; ++i) {
        prefetches.push_back(std::make_unique<TaskProbe<void>>(images.prefetchScopedFeedImage(at(imagePath(i)))));
    }
    int viewer = 0;
    TaskProbe<QByteArray> shown(images.readScopedFeedImage(at(imagePath(6)), &viewer));
    ASSERT_TRUE(service.waitForHeld(4));
    EXPECT_FALSE(waitUntil([&] { return service.requests().size() > 4; }, std::chrono::milliseconds(100)));
    EXPECT_EQ(service.requests().size(), 4);
    EXPECT_EQ(service.maxOpenConnections(), 4);
    service.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return service.requests().size() >= 5; }));
    EXPECT_EQ(service.requests()[4].path, imagePath(6)) << "the image someone looks at goes before prefetches";
    const auto allDone = [&] {
        service.releaseHeld();
        return shown.done()
            && std::all_of(prefetches.begin(), prefetches.end(), [](const auto& p) { return p->done(); });
    };
    ASSERT_TRUE(waitUntil(allDone));
    EXPECT_EQ(service.requests().size(), 6);
    EXPECT_LE(service.maxOpenConnections(), 4);
    ASSERT_FALSE(shown.failed()) << shown.errorText().toStdString();
    for (const auto& prefetch : prefetches) {
        EXPECT_FALSE(prefetch->failed()) << prefetch->errorText().toStdString();
    }
    images.releaseScopedFeedImages(&viewer);
}

} // namespace
} // namespace vesk::test::account_lease
