// Warm-up against real peers: public images from nginx on the media host
// land in the disk cache one at a time, scoped images from the fake service
// land in the account's feed-image store.
#include "core/media/cache/media_runtime.h"
#include "core/media/state/feed_image_warmup.h"
#include "core/state/app_state.h"
#include "core/state/app_state_services.h"
#include "core/state/feeds/feed_images.h"
#include "core/state/media_cache/app_state_media_caches.h"
#include "core/state/parts/account_parts.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/manual_frame_clock.h"
#include "core/util/clock.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::test::warmup_peers {
namespace {

using namespace std::chrono_literals;

class RuntimeCaches final : public AppStateMediaCaches {
public:
    explicit RuntimeCaches(MediaRuntime& runtime) : m_runtime(runtime) {}
    QCoro::Task<void> resetSession() override { co_return; }
    QCoro::Task<void> clearPostImageAccount(QString) override { co_return; }
    MediaRuntime* mediaRuntime() override { return &m_runtime; }

private:
    MediaRuntime& m_runtime;
};

class FeedWarmupPeersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        MediaRuntime::Options media;
        media.secureStore = std::make_shared<InMemorySecureStore>();
        media.timers = timers.get();
        media.clock = &clock;
        media.base = folder.path();
        runtime = std::make_unique<MediaRuntime>(std::move(media));
        AppStateServices services;
        services.preferences = std::make_shared<InMemoryPreferencesStore>();
        services.secureStore = std::make_shared<InMemorySecureStore>();
        services.api.baseUrl = QStringLiteral("https://api.vesk.test/api");
        services.timers = timers;
        services.clock = &clock;
        services.mediaCaches = std::make_shared<RuntimeCaches>(*runtime);
        state = std::make_unique<AppState>(std::move(services));
        state->setSessionCredentials(QStringLiteral("token-a"), QStringLiteral("Token"), QStringLiteral("session-1"));
    }

    QTemporaryDir folder;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    std::unique_ptr<MediaRuntime> runtime;
    std::unique_ptr<AppState> state;
};

TEST_F(FeedWarmupPeersTest, PublicImagesLandInTheDiskCacheOneAtATime)
{
    NginxPeer nginx{NginxPeer::Options{.host = QStringLiteral("media.vesk.test")}};
    FeedRows rows{1, {}};
    for (int i = 0; i < 4; ++i) {
        const QString path = QStringLiteral("img/%1.jpg").arg(i);
        ASSERT_TRUE(nginx.writeFile(path, QByteArray(20'000 + i, char('a' + i))));
        rows.entries.append({QString::number(i), QStringLiteral("https://media.vesk.test/") + path});
    }
    rows.entries.append({QStringLiteral("missing"), QStringLiteral("https://media.vesk.test/img/missing.jpg")});
    QString error;
    ASSERT_TRUE(nginx.start(&error)) << error.toStdString();
    ManualFrameClock frames;
    FeedImageLookahead lookahead([](const FeedRowEntry& row) { return row.value.toString(); }, [] { return true; },
                                 [] { return false; }, frames);
    lookahead.prime(*state, rows);
    int mostInFlight = 0;
    const bool cached = waitUntil(
        [&] {
            mostInFlight = std::max(mostInFlight, int(lookahead.inFlight().size()));
            for (int i = 0; i < 4; ++i) {
                if (!runtime->mediaCache().cachedFileForUrl(rows.entries.at(i).value.toString())) {
                    return false;
                }
            }
            return lookahead.inFlight().isEmpty();
        },
        60s);
    ASSERT_TRUE(cached);
    EXPECT_EQ(mostInFlight, 1);
    // The fifth row is past the head; a lookahead pass reaches it and its 404
    // completes like any other warm-up.
    lookahead.rowBuilt(*state, rows, 0);
    frames.endFrame();
    ASSERT_TRUE(waitUntil([&] { return lookahead.inFlight().isEmpty() && lookahead.queue().isEmpty(); }, 60s));
    EXPECT_TRUE(lookahead.isRecent(QStringLiteral("https://media.vesk.test/img/missing.jpg")));
    EXPECT_FALSE(runtime->mediaCache().cachedFileForUrl(QStringLiteral("https://media.vesk.test/img/missing.jpg")));
}

TEST_F(FeedWarmupPeersTest, ScopedImagesLandInTheFeedImageStoreAndALockedAppWarmsNothing)
{
    FakeService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    const QString path = QStringLiteral(
        "/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/7c9e6679-7425-40de-944b-e07fc1f90a01/image/");
    const QUrl uri(QStringLiteral("https://api.vesk.test") + path);
    ASSERT_TRUE(FeedImages::isScopedFeedImage(uri));
    service.on("GET", path, ScriptedResponse::text(200, "PNGDATA", "image/png"));

    state->passcode().locked = true;
    TaskProbe<void> locked(warmFeedImage(*state, uri.toString()));
    ASSERT_TRUE(locked.wait());
    EXPECT_FALSE(locked.failed());
    EXPECT_TRUE(service.requests().isEmpty()) << "nothing while locked";

    state->passcode().locked = false;
    TaskProbe<void> warming(warmFeedImage(*state, uri.toString()));
    ASSERT_TRUE(warming.wait());
    EXPECT_FALSE(warming.failed()) << warming.errorText().toStdString();
    ASSERT_EQ(service.requests().size(), 1);
    const int consumer = 0;
    TaskProbe<QByteArray> read(state->accountParts().feedImages().readScopedFeedImage(uri, &consumer));
    ASSERT_TRUE(read.wait());
    ASSERT_FALSE(read.failed()) << read.errorText().toStdString();
    EXPECT_EQ(read.value(), QByteArray("PNGDATA"));
    EXPECT_EQ(service.requests().size(), 1) << "read from the store";
    state->accountParts().feedImages().releaseScopedFeedImages(&consumer);

    QString broken = path;
    broken.replace(QStringLiteral("90a01"), QStringLiteral("90a02"));
    service.on("GET", broken, ScriptedResponse::text(500, "no", "text/plain"));
    TaskProbe<void> failing(warmFeedImage(*state, QStringLiteral("https://api.vesk.test") + broken));
    ASSERT_TRUE(failing.wait());
    EXPECT_FALSE(failing.failed()) << "warm-up failures complete normally";
    EXPECT_GE(service.requests().size(), 2) << "the failing image was asked for";
}

} // namespace
} // namespace vesk::test::warmup_peers
