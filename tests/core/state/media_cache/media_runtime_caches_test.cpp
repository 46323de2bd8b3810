#include "core/state/media_cache/media_runtime_caches.h"

#include "core/media/cache/media_runtime.h"
#include "core/media/playback/content_media_lease.h"
#include "core/media/post_image_disk_cache.h"
#include "core/state/feeds/feed_images.h"
#include "core/state/feeds/post_image_disk.h"
#include "core/state/feeds/scoped_image_registry.h"
#include "core/state/media_cache/public_media_cache.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/qt_timer_source.h"
#include "tests/support/core/fake_state_host.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/task_probe.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vesk::test {
namespace {

const QString kOriginalPath = QStringLiteral(
    "/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/7c9e6679-7425-40de-944b-e07fc1f90ae7/image/");
const QString kServiceTag = QStringLiteral("\"vesk-image-") + QString(64, u'b') + u'"';

// The feed images over the pipeline's real sealed disk and the API's lease,
// against the fake service.
class MediaRuntimeCachesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me")));
    }

    static QUrl original() { return QUrl(QStringLiteral("https://api.vesk.test") + kOriginalPath); }

    FakeService service;
    FakeStateHost host;
    QTemporaryDir dir;
    QtTimerSource timers;
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<MediaRuntime> runtime =
        std::make_shared<MediaRuntime>(MediaRuntime::Options{store, &timers, nullptr, nullptr, dir.path()});
    MediaRuntimeCaches caches{runtime, host.asyncRuntime()};
};

TEST_F(MediaRuntimeCachesTest, ASecondReadOfAPostOriginalRevalidatesAndIsServedFromDisk)
{
    ScriptedResponse full = ScriptedResponse::text(200, "ORIGINAL-IMAGE-BYTES", "image/jpeg");
    full.headers.set("ETag", kServiceTag.toUtf8());
    service.enqueue("GET", kOriginalPath, full);
    // A 304 confirms the stored copy only with the very validator it was asked about.
    ScriptedResponse notModified = ScriptedResponse::text(304, "");
    notModified.headers.set("ETag", kServiceTag.toUtf8());
    service.enqueue("GET", kOriginalPath, notModified);

    ContentMediaLeaseFactory leases({host.api(), &runtime->publicationMediaDownloadGate(),
                                     &runtime->videoNetworkEstimate(), &timers, &host.clock()});
    ASSERT_NE(caches.postImageDisk(), nullptr);
    FeedImages images(host, leases, *caches.postImageDisk(), std::make_shared<ScopedImageRegistry>());
    int reader = 0;
    TaskProbe<QByteArray> first(images.readScopedFeedImage(original(), &reader));
    ASSERT_TRUE(first.wait());
    ASSERT_FALSE(first.failed()) << first.errorText().toStdString();
    EXPECT_EQ(first.value(), QByteArrayLiteral("ORIGINAL-IMAGE-BYTES"));
    const QString sealed = runtime->postImageDisk().imagePath(QStringLiteral("7"), original().toString(QUrl::FullyEncoded));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(sealed); }));

    images.releaseScopedFeedImages(&reader);
    images.clearFeedImages();
    TaskProbe<QByteArray> second(images.readScopedFeedImage(original(), &reader));
    ASSERT_TRUE(second.wait());
    ASSERT_FALSE(second.failed()) << second.errorText().toStdString();
    EXPECT_EQ(second.value(), QByteArrayLiteral("ORIGINAL-IMAGE-BYTES"));
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_TRUE(service.requests()[0].header("if-none-match").isEmpty());
    EXPECT_EQ(service.requests()[1].header("if-none-match"), kServiceTag.toUtf8());

    // Signing out clears the account's sealed copies.
    blockingWait(caches.clearPostImageAccount(QStringLiteral("7")));
    EXPECT_FALSE(QFile::exists(sealed));
    EXPECT_FALSE(runtime->postImageDisk().validator(QStringLiteral("7"), original().toString(QUrl::FullyEncoded)));
}

TEST_F(MediaRuntimeCachesTest, ThePortReachesThePublicCache)
{
    ASSERT_NE(caches.publicMediaCache(), nullptr);
    EXPECT_EQ(blockingWait(caches.publicMediaCache()->stats()), AppMediaCacheStats{});
    blockingWait(caches.publicMediaCache()->clear());
    blockingWait(caches.resetSession());
    EXPECT_EQ(runtime->mediaCache().generation(), 2);
    EXPECT_TRUE(runtime->mediaCache().rootFolder());
}

} // namespace
} // namespace vesk
