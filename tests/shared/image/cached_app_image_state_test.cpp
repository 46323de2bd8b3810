// The image view's roads, recovery and callbacks against real PNG and JPEG
// files on nginx (the trusted media host), fake timers and a manual frame
// clock.
#include "core/media/cache/app_media_cache.h"
#include "core/media/media_download_gate.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/manual_frame_clock.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/clock.h"
#include "shared/image/app_image_provider.h"
#include "shared/image/cached_app_image_state.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;
using View = CachedAppImageState::View;

QByteArray encoded(QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x52, 0x62, 0xF5));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class CachedImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(cdn.writeFile(u"photo.png"_s, encoded(QSize(800, 600), "PNG")));
        ASSERT_TRUE(cdn.writeFile(u"photo.jpg"_s, encoded(QSize(1600, 1200), "JPEG")));
        ASSERT_TRUE(cdn.writeFile(u"other.png"_s, encoded(QSize(20, 10), "PNG")));
        ASSERT_TRUE(cdn.writeFile(u"garbage.png"_s, QByteArray("this is no picture at all")));
        ASSERT_TRUE(cdn.writeFile(u"truncated.jpg"_s, encoded(QSize(400, 300), "JPEG").left(300)));
        QString error;
        ASSERT_TRUE(cdn.start(&error)) << error.toStdString();
        AppMediaCache::Options options;
        options.gate = &gate;
        options.timers = &cacheTimers;
        options.base = folder.path();
        options.decodedImages = &images;
        cache = std::make_unique<AppMediaCache>(std::move(options));
    }

    [[nodiscard]] std::unique_ptr<CachedAppImageState> view(const QString& url, double width = 240, double height = 160,
                                                             bool diskCache = true)
    {
        auto state = std::make_unique<CachedAppImageState>(
            CachedAppImageState::Services{cache.get(), &timers, &frames, &runtime, nullptr, &images, {}});
        state->setDiskCache(diskCache);
        state->setUrl(url);
        state->setAvailableWidth(width);
        state->setAvailableHeight(height);
        state->start();
        return state;
    }

    // Runs the loop until the view leaves the loading view.
    static bool settled(const CachedAppImageState& state)
    {
        return test::waitUntil([&] { return state.view() != View::Loading; }, std::chrono::seconds(10));
    }

    [[nodiscard]] int served(const QByteArray& uri) const
    {
        int count = 0;
        for (const test::NginxLogEntry& entry : cdn.accessLog()) {
            count += entry.uri == uri ? 1 : 0;
        }
        return count;
    }

    test::NginxPeer cdn{test::NginxPeer::Options{
        .host = u"cdn.vesk.test"_s,
        .serverConfig = "location /down/ { return 503; }\n"
                        "location /moved/ { return 302 https://evil.invalid/photo.png; }\n"}};
    QTemporaryDir folder;
    QtTimerSource cacheTimers;
    MediaDownloadGate gate{4};
    std::unique_ptr<AppMediaCache> cache;
    FakeClock clock;
    FakeTimerSource timers{clock};
    ManualFrameClock frames;
    AsyncRuntime runtime;
    AppImageProvider images;
};

TEST_F(CachedImageTest, APublicImageLoadsThroughTheDiskCacheWithinItsBudget)
{
    const auto state = view(u"https://cdn.vesk.test/photo.jpg"_s);
    ASSERT_TRUE(settled(*state));
    ASSERT_EQ(state->view(), View::Image);
    EXPECT_TRUE(state->imageSource().isLocalFile());
    EXPECT_EQ(state->encodedPixelSize(), QSize(1600, 1200));
    // The loose 240 × 160 box keeps the picture's aspect (213 × 160), which
    // decodes at 224 × 160 in steps of 32 instead of 1600 × 1200.
    EXPECT_EQ(state->decodeSize(), QSize(224, 160));
    EXPECT_EQ(state->fillMode(), 2);
}

TEST_F(CachedImageTest, AFailingImageIsRetriedFiveTimesWithGrowingDelaysThenStaysFailed)
{
    const auto state = view(u"https://cdn.vesk.test/down/photo.png"_s);
    QSignalSpy failed(state.get(), &CachedAppImageState::failed);
    ASSERT_TRUE(settled(*state));
    ASSERT_EQ(state->view(), View::Error);
    // No file: the same picture was asked for into memory too.
    ASSERT_TRUE(cdn.waitForLogEntries(2));
    frames.endFrame();
    EXPECT_EQ(failed.count(), 1);

    const qint64 delays[] = {350'000, 1'000'000, 2'000'000, 4'000'000, 8'000'000};
    int requests = 2;
    for (const qint64 delay : delays) {
        SCOPED_TRACE(delay);
        clock.advance(delay - 1);
        QTest::qWait(50);
        EXPECT_EQ(served("/down/photo.png"), requests) << "too early";
        clock.advance(1);
        ++requests;
        ASSERT_TRUE(test::waitUntil([&] { return served("/down/photo.png") == requests; }, std::chrono::seconds(10)));
        ASSERT_TRUE(test::waitUntil([&] { return state->view() == View::Error && timers.pendingCount() > 0; },
                                    std::chrono::seconds(10)) || requests == 7);
    }
    clock.advance(60'000'000);
    QTest::qWait(100);
    EXPECT_EQ(served("/down/photo.png"), 7);
    EXPECT_EQ(state->view(), View::Error);
    frames.endFrame();
    EXPECT_EQ(failed.count(), 1);

    // Another reference starts the count again.
    state->setUrl(u"https://cdn.vesk.test/down/other.png"_s);
    ASSERT_TRUE(test::waitUntil([&] { return served("/down/other.png") == 1; }, std::chrono::seconds(10)));
    ASSERT_TRUE(test::waitUntil([&] { return timers.pendingCount() > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(state->recoveryAttempts(), 1);
}

TEST_F(CachedImageTest, AnUntrustedHostFailsAtOnceOnceAndIsNeverAsked)
{
    const char* const blocked[] = {
        "https://evil.invalid/photo.png",
        "http://cdn.vesk.test/photo.png",
        "https://cdn.vesk.test:8443/photo.png",
        "https://user:pass@cdn.vesk.test/photo.png",
    };
    for (const char* url : blocked) {
        SCOPED_TRACE(url);
        const auto state = view(QString::fromUtf8(url));
        QSignalSpy failed(state.get(), &CachedAppImageState::failed);
        EXPECT_EQ(state->view(), View::Error);
        EXPECT_TRUE(state->source().isEmpty());
        frames.endFrame();
        frames.endFrame();
        EXPECT_EQ(failed.count(), 1);
        EXPECT_EQ(timers.pendingCount(), 0);
        clock.advance(20'000'000);
    }
    QTest::qWait(100);
    EXPECT_TRUE(cdn.accessLog().isEmpty());
}

TEST_F(CachedImageTest, AnEmptyReferenceShowsThePlaceholderAndStartsNothing)
{
    const auto state = view(u"   "_s);
    EXPECT_EQ(state->view(), View::Loading);
    frames.endFrame();
    EXPECT_EQ(timers.pendingCount(), 0);
    EXPECT_EQ(frames.pendingCount(), 0);
}

TEST_F(CachedImageTest, AZeroWideBoxDecodesNothing)
{
    const auto state = view(u"https://cdn.vesk.test/photo.png"_s, 0, 160);
    ASSERT_TRUE(settled(*state));
    EXPECT_EQ(state->view(), View::EmptyBox);
    EXPECT_TRUE(state->imageSource().isEmpty());
    EXPECT_EQ(state->decodeSize(), QSize());
}

TEST_F(CachedImageTest, TheImageSizeIsReportedOncePerSourceAfterAFrame)
{
    const auto state = view(u"https://cdn.vesk.test/photo.png"_s);
    QSignalSpy sizes(state.get(), &CachedAppImageState::imageSize);
    ASSERT_TRUE(settled(*state));
    for (int rebuild = 0; rebuild < 3; ++rebuild) {
        state->imageReady();
        state->setAvailableWidth(200 + rebuild);
    }
    EXPECT_EQ(sizes.count(), 0) << "only after the frame";
    frames.endFrame();
    ASSERT_EQ(sizes.count(), 1);
    EXPECT_EQ(sizes[0][0].toSize(), QSize(800, 600));

    state->setUrl(u"https://cdn.vesk.test/other.png"_s);
    ASSERT_TRUE(settled(*state));
    state->imageReady();
    frames.endFrame();
    ASSERT_EQ(sizes.count(), 2);
    EXPECT_EQ(sizes[1][0].toSize(), QSize(20, 10));
}

TEST_F(CachedImageTest, BadBytesEndOnTheErrorView)
{
    for (const char* path : {"/garbage.png", "/truncated.jpg", "/missing.png", "/moved/photo.png"}) {
        SCOPED_TRACE(path);
        const auto state = view(u"https://cdn.vesk.test"_s + QString::fromUtf8(path));
        ASSERT_TRUE(settled(*state));
        if (state->view() == View::Image) {
            // A header that reads but pixels that do not: the Image reports it.
            state->imageFailed();
        }
        EXPECT_EQ(state->view(), View::Error);
    }
}

TEST_F(CachedImageTest, ACacheClearReloadsAndAnotherUrlsEvictionDoesNot)
{
    const auto state = view(u"https://cdn.vesk.test/photo.png"_s);
    ASSERT_TRUE(settled(*state));
    const QUrl first = state->imageSource();
    const qint64 generation = state->loadGeneration();

    cache->evictUrl(u"https://cdn.vesk.test/other.png"_s);
    EXPECT_EQ(state->loadGeneration(), generation);
    EXPECT_EQ(state->imageSource(), first);

    blockingWait(cache->clear());
    EXPECT_GT(state->loadGeneration(), generation);
    ASSERT_TRUE(settled(*state));
    ASSERT_EQ(state->view(), View::Image);
    EXPECT_NE(state->imageSource(), first) << "a new generation names a new URL";
    EXPECT_EQ(served("/photo.png"), 2);
}

TEST_F(CachedImageTest, AnAssetAtScaleTwoReportsTwiceItsLogicalSize)
{
    const auto state = view(u"asset://test_assets/badge@2x.png"_s);
    QSignalSpy sizes(state.get(), &CachedAppImageState::imageSize);
    // The header is read on a worker.
    ASSERT_TRUE(settled(*state));
    ASSERT_EQ(state->view(), View::Image);
    EXPECT_EQ(state->imageSource(), QUrl(u"qrc:/Vesk/Ui/test_assets/badge@2x.png"_s));
    state->imageReady();
    frames.endFrame();
    ASSERT_EQ(sizes.count(), 1);
    // 24 × 16 logical pixels, stored as 48 × 32.
    EXPECT_EQ(sizes[0][0].toSize(), QSize(48, 32));
    EXPECT_TRUE(cdn.accessLog().isEmpty());
}

TEST_F(CachedImageTest, AHugeImageDecodesWithinTheCap)
{
    // A PNG header that claims 30 000 × 30 000 pixels.
    QByteArray header = encoded(QSize(1, 1), "PNG");
    const auto bigEndian = [](quint32 value) {
        const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    };
    header.replace(16, 8, bigEndian(30000) + bigEndian(30000));
    ASSERT_TRUE(cdn.writeFile(u"huge.png"_s, header));
    const auto state = view(u"https://cdn.vesk.test/huge.png"_s, 4000, 4000);
    ASSERT_TRUE(settled(*state));
    if (state->view() == View::Image) {
        const QSize decode = state->decodeSize();
        ASSERT_FALSE(decode.isEmpty());
        EXPECT_LE(decode.width(), 4096);
        EXPECT_LE(qint64(decode.width()) * decode.height(), 8388608);
        state->imageFailed();
    }
    EXPECT_EQ(state->view(), View::Error);
}

TEST_F(CachedImageTest, WithoutTheDiskCacheAPublicImageIsHeldInMemoryAndDecodedWithinItsBudget)
{
    const auto state = view(u"https://cdn.vesk.test/photo.jpg"_s, 240, 160, false);
    ASSERT_TRUE(settled(*state));
    ASSERT_EQ(state->view(), View::Image);
    const QUrl source = state->imageSource();
    EXPECT_EQ(source.scheme(), u"image"_s);
    EXPECT_EQ(source.host(), AppImageProvider::kProviderId.toString());
    EXPECT_FALSE(state->imageCached());
    EXPECT_EQ(state->encodedPixelSize(), QSize(1600, 1200));
    EXPECT_EQ(state->decodeSize(), QSize(224, 160));
    QSize size;
    const QImage decoded = images.requestImage(source.path().mid(1), &size, state->decodeSize());
    ASSERT_FALSE(decoded.isNull());
    EXPECT_LE(decoded.width(), 224);
    EXPECT_LE(decoded.height(), 160);
    EXPECT_FALSE(cache->cachedFileForUrl(u"https://cdn.vesk.test/photo.jpg"_s)) << "never kept on disk";
    EXPECT_EQ(served("/photo.jpg"), 1);

    // Out of the disk cache, out of its generations too.
    const qint64 generation = state->loadGeneration();
    blockingWait(cache->clear());
    EXPECT_EQ(state->loadGeneration(), generation);
    EXPECT_EQ(state->imageSource(), source);

    // Another reference lets the held bytes go.
    state->setUrl(u""_s);
    EXPECT_EQ(images.memoryImageCount(), 0);
}

TEST_F(CachedImageTest, ADataReferenceTakesTheMemoryRoadAndEndsOnTheErrorView)
{
    const auto state = view(u"data:image/png;base64,"_s + QString::fromLatin1(encoded(QSize(4, 4), "PNG").toBase64()));
    ASSERT_TRUE(settled(*state));
    EXPECT_EQ(state->view(), View::Error);
    EXPECT_EQ(images.memoryImageCount(), 0);
    EXPECT_TRUE(cdn.accessLog().isEmpty());
}

TEST_F(CachedImageTest, AWarmUpDecodeIsServedFromTheProviderAndAClearOrAnAccountResetEmptiesIt)
{
    const QString url = u"https://cdn.vesk.test/photo.jpg"_s;
    const auto first = view(url);
    ASSERT_TRUE(settled(*first));
    ASSERT_EQ(first->view(), View::Image);
    ASSERT_TRUE(first->imageSource().isLocalFile());
    const QSize decode = first->decodeSize();
    const std::optional<QString> file = cache->cachedFileForUrl(url);
    ASSERT_TRUE(file);
    ASSERT_TRUE(blockingWait(images.warmUp(url, *file, decode)));
    EXPECT_EQ(images.decodedCount(), 1);

    const auto warmed = view(url);
    ASSERT_TRUE(settled(*warmed));
    ASSERT_EQ(warmed->view(), View::Image);
    const QUrl source = warmed->imageSource();
    ASSERT_EQ(source.host(), AppImageProvider::kProviderId.toString());
    QSize size;
    EXPECT_EQ(images.requestImage(source.path().mid(1), &size, decode).size(), size);
    EXPECT_FALSE(size.isEmpty());
    EXPECT_LE(size.width(), decode.width());
    // Another size is not what was warmed.
    EXPECT_FALSE(images.decodedId(url, QSize(64, 64)));

    blockingWait(cache->clear());
    EXPECT_EQ(images.decodedCount(), 0);
    EXPECT_TRUE(images.requestImage(source.path().mid(1), &size, decode).isNull());

    ASSERT_TRUE(test::waitUntil([&] { return cache->cachedFileForUrl(url).has_value(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(blockingWait(images.warmUp(url, *cache->cachedFileForUrl(url), decode)));
    EXPECT_EQ(images.decodedCount(), 1);
    blockingWait(cache->resetSession());
    EXPECT_EQ(images.decodedCount(), 0);
}

} // namespace
} // namespace vesk
