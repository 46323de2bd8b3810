#include "core/api/tolvane_api.h"
#include "core/media/media_download_gate.h"
#include "core/media/media_playback_priority.h"
#include "core/media/playback/content_media_lease.h"
#include "core/media/scoped_media_access_denied.h"
#include "core/media/video_network_estimate.h"
#include "core/state/feeds/feed_images.h"
#include "core/state/feeds/scoped_feed_image_provider.h"
#include "core/state/feeds/scoped_image_registry.h"
#include "core/state/feeds/scoped_post_image.h"
#include "tests/core/state/feeds/scripted_leases.h"
#include "tests/support/core/fake_state_host.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/task_probe.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace vesk::test {
namespace {

const QString kUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kUuid2 = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
const QString kStoryPrefix = QStringLiteral("/api/content-media/stories/");
const QString kTag1 = QStringLiteral("\"vesk-image-") + QString(64, u'1') + u'"';
const QString kTag2 = QStringLiteral("\"vesk-image-") + QString(64, u'2') + u'"';
const QString kTag3 = QStringLiteral("\"vesk-image-") + QString(64, u'3') + u'"';

QString storyPath(int n)
{
    return kStoryPrefix + QStringLiteral("0f8fad5b-d9cb-469f-a165-%1/image/").arg(n, 12, 10, QLatin1Char('0'));
}

QUrl storyImage(int n)
{
    return QUrl(QStringLiteral("https://api.vesk.test") + storyPath(n) + QStringLiteral("?rendition=display"));
}

QString postPath()
{
    return QStringLiteral("/api/content-media/posts/%1/media/%2/image/").arg(kUuid, kUuid2);
}

QUrl postOriginal()
{
    return QUrl(QStringLiteral("https://api.vesk.test") + postPath());
}

QByteArray pattern(qsizetype size, char fill)
{
    return QByteArray(size, fill);
}

ScopedImageRepresentation bytesOf(QByteArray bytes, std::optional<QString> validator = {})
{
    return {std::move(bytes), std::move(validator)};
}

ScriptedResponse image(const QByteArray& bytes, const QString& tag = {})
{
    ScriptedResponse response = ScriptedResponse::text(200, bytes, "image/jpeg");
    if (!tag.isEmpty()) {
        response.headers.set("ETag", tag.toUtf8());
    }
    return response;
}

ScriptedResponse notModified(const QString& tag)
{
    ScriptedResponse response = ScriptedResponse::text(304, "");
    response.headers.set("ETag", tag.toUtf8());
    return response;
}

// Real leases over the real API client; keeps every lease it made so a test
// can see that each was closed.
class TrackedLeases final : public ContentMediaLeaseFactory {
public:
    using ContentMediaLeaseFactory::ContentMediaLeaseFactory;

    std::shared_ptr<ContentMediaLease> openLease(ContentMediaLease::Predicate isCurrent) override
    {
        std::shared_ptr<ContentMediaLease> lease = ContentMediaLeaseFactory::openLease(std::move(isCurrent));
        made.push_back(lease);
        return lease;
    }

    [[nodiscard]] int closed() const
    {
        int count = 0;
        for (const auto& lease : made) {
            count += lease->isClosed() ? 1 : 0;
        }
        return count;
    }

    std::vector<std::shared_ptr<ContentMediaLease>> made;
};

// The feed images over real content media leases, against the fake service
// through the real API client over TLS; deadlines on the host's fake timers.
class FeedImagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me")));
        images.setWipeObserver([this](QByteArrayView wiped) {
            ++wipes;
            if (wiped.isEmpty() || QByteArrayView(wiped).toByteArray().count('\0') != wiped.size()) {
                ++dirtyWipes;
            }
            wipedBytes += wiped.size();
        });
    }

    void TearDown() override
    {
        if (IsSkipped()) {
            return;
        }
        for (const auto& lease : leases.made) {
            EXPECT_EQ(lease->openResponseCount(), 0) << "a response stayed registered";
        }
        EXPECT_EQ(priority().activeForegroundReads(), 0);
        EXPECT_EQ(gate.active(), 0);
    }

    MediaPlaybackPriority& priority() const { return host.api()->mediaPlaybackPriority(); }

    // Every story image answers `size` bytes of `fill`.
    void answerStories(qsizetype size, char fill = 'x')
    {
        service.on("GET", kStoryPrefix + u'*', image(pattern(size, fill)));
    }

    template<typename T>
    static bool finish(const TaskProbe<T>& probe)
    {
        return waitUntil([&] { return probe.done(); }, std::chrono::seconds(60));
    }

    FakeService service;
    FakeStateHost host;
    MediaDownloadGate gate{4};
    VideoNetworkEstimate estimate;
    TrackedLeases leases{ContentMediaLeaseServices{host.api(), &gate, &estimate, &host.fakeTimers(), &host.fakeClock}};
    MemoryPostImageDisk disk;
    std::shared_ptr<ScopedImageRegistry> registry = std::make_shared<ScopedImageRegistry>();
    FeedImages images{host, leases, disk, registry, nullptr, 30};
    int wipes = 0;
    int dirtyWipes = 0;
    qsizetype wipedBytes = 0;
    int readerA = 0;
    int readerB = 0;
};

TEST_F(FeedImagesTest, TwoReadersOfOneImageCauseOneRequestAndEachGetsItsOwnCopy)
{
    service.on("GET", storyPath(1), ScriptedResponse::held(image(QByteArrayLiteral("image-bytes"))));
    TaskProbe<QByteArray> first(images.readScopedFeedImage(storyImage(1), &readerA));
    TaskProbe<QByteArray> second(images.readScopedFeedImage(storyImage(1), &readerB));
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_EQ(priority().activeForegroundReads(), 1);
    service.releaseHeld();
    ASSERT_TRUE(finish(first) && finish(second));
    ASSERT_FALSE(first.failed()) << first.errorText().toStdString();
    EXPECT_EQ(first.value(), QByteArrayLiteral("image-bytes"));
    EXPECT_EQ(second.value(), QByteArrayLiteral("image-bytes"));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].rawQuery, QByteArray("rendition=display"));
    EXPECT_EQ(service.requests()[0].header("authorization"), QByteArray("Token token-a"));
    const auto entry = images.store()->entry(storyImage(1));
    ASSERT_TRUE(entry && entry->bytes);
    EXPECT_NE(first.value().constData(), second.value().constData());
    EXPECT_NE(first.value().constData(), entry->bytes->view().data());
    ASSERT_EQ(leases.made.size(), 1U);
    EXPECT_EQ(leases.closed(), 1) << "the download's lease closes when the bytes are in";
    // Wiping the store leaves the readers' copies alone.
    images.clearFeedImages();
    EXPECT_EQ(first.value(), QByteArrayLiteral("image-bytes"));
    EXPECT_EQ(wipes, 1);
    EXPECT_EQ(dirtyWipes, 0);
}

TEST_F(FeedImagesTest, AtMostFourImageReadsReachTheServerAtOnceAndAShownImageGoesFirst)
{
    FeedImages roomy(host, leases, disk, registry);
    for (int n = 1; n <= 9; ++n) {
        service.on("GET", storyPath(n), ScriptedResponse::held(image(QByteArrayLiteral("abc"))));
    }
    std::vector<std::unique_ptr<TaskProbe<void>>> prefetches;
    for (int n = 1; n <= 8; ++n) {
        prefetches.push_back(std::make_unique<TaskProbe<void>>(roomy.prefetchScopedFeedImage(storyImage(n))));
        if (n == 4) {
            ASSERT_TRUE(service.waitForHeld(4));
        }
    }
    TaskProbe<QByteArray> shown(roomy.readScopedFeedImage(storyImage(9), &readerA));
    EXPECT_FALSE(waitUntil([&] { return service.requests().size() > 4; }, std::chrono::milliseconds(300)));
    EXPECT_EQ(service.heldCount(), 4);
    EXPECT_EQ(gate.waiting(), 5);

    // Four slots free up: the shown image, then the oldest prefetches.
    service.releaseHeld();
    ASSERT_TRUE(service.waitForHeld(4));
    EXPECT_FALSE(waitUntil([&] { return service.requests().size() > 8; }, std::chrono::milliseconds(300)));
    QStringList second;
    for (qsizetype i = 4; i < service.requests().size(); ++i) {
        second.append(service.requests()[i].path);
    }
    second.sort();
    EXPECT_EQ(second, QStringList({storyPath(5), storyPath(6), storyPath(7), storyPath(9)}));
    EXPECT_EQ(service.heldCount(), 4);

    service.releaseHeld();
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_EQ(service.requests().last().path, storyPath(8));
    service.releaseHeld();
    ASSERT_TRUE(finish(shown));
    EXPECT_EQ(shown.value(), QByteArrayLiteral("abc"));
    for (const auto& prefetch : prefetches) {
        ASSERT_TRUE(finish(*prefetch));
        EXPECT_FALSE(prefetch->failed()) << prefetch->errorText().toStdString();
    }
    EXPECT_EQ(service.requests().size(), 9);
    EXPECT_EQ(leases.closed(), 9);
}

TEST_F(FeedImagesTest, TheBudgetEvictsIdleNeverPaintedImagesFirstThenIdleOnes)
{
    answerStories(10);
    TaskProbe<QByteArray> shown(images.readScopedFeedImage(storyImage(1), &readerA));
    ASSERT_TRUE(finish(shown));
    TaskProbe<void> b(images.prefetchScopedFeedImage(storyImage(2)));
    ASSERT_TRUE(finish(b));
    TaskProbe<std::shared_ptr<ScopedPostImage>> c(images.readScopedPostImage(storyImage(3), &readerB));
    ASSERT_TRUE(finish(c));
    ASSERT_FALSE(c.failed()) << c.errorText().toStdString();
    images.releaseScopedFeedImages(&readerB);
    c.value()->markPainted(QStringLiteral("view-1"));
    EXPECT_EQ(images.store()->totalBytes(), 30); // exactly the budget is allowed

    TaskProbe<void> d(images.prefetchScopedFeedImage(storyImage(4)));
    ASSERT_TRUE(finish(d));
    EXPECT_EQ(images.store()->keys().size(), 3);
    EXPECT_FALSE(images.store()->entry(storyImage(2))); // idle and never painted
    TaskProbe<void> e(images.prefetchScopedFeedImage(storyImage(5)));
    ASSERT_TRUE(finish(e));
    EXPECT_FALSE(images.store()->entry(storyImage(4))); // the painted one is older but kept
    EXPECT_TRUE(images.store()->entry(storyImage(3)));
    // The newest idle image that was never painted goes before the painted one.
    TaskProbe<void> f(images.prefetchScopedFeedImage(storyImage(6)));
    ASSERT_TRUE(finish(f));
    EXPECT_FALSE(images.store()->entry(storyImage(5)));
    EXPECT_TRUE(images.store()->entry(storyImage(3)));
    // With every idle image painted, the least recently used idle one goes.
    images.store()->displayImage(images.store()->entry(storyImage(6)))->markPainted(QStringLiteral("view-2"));
    TaskProbe<void> g(images.prefetchScopedFeedImage(storyImage(7)));
    ASSERT_TRUE(finish(g));
    EXPECT_FALSE(images.store()->entry(storyImage(3)));
    EXPECT_TRUE(images.store()->entry(storyImage(6)));
    EXPECT_FALSE(c.value()->isLive());
    EXPECT_FALSE(registry->find(c.value()->sourceId()));
    EXPECT_TRUE(images.store()->entry(storyImage(1))); // the one with a reader stays
    EXPECT_EQ(images.store()->totalBytes(), 30);
    EXPECT_EQ(wipes, 4);
    EXPECT_EQ(dirtyWipes, 0);
}

TEST_F(FeedImagesTest, AnImageLargerThanTheBudgetFailsWithoutEvictingAnything)
{
    answerStories(10);
    TaskProbe<void> a(images.prefetchScopedFeedImage(storyImage(1)));
    ASSERT_TRUE(finish(a));
    TaskProbe<void> b(images.prefetchScopedFeedImage(storyImage(2)));
    ASSERT_TRUE(finish(b));
    answerStories(31, 'y');
    TaskProbe<QByteArray> huge(images.readScopedFeedImage(storyImage(3), &readerA));
    ASSERT_TRUE(finish(huge));
    EXPECT_EQ(huge.errorText(), QStringLiteral("Bad state: feed_image_over_budget"));
    EXPECT_EQ(images.store()->keys().size(), 2);
    EXPECT_FALSE(images.store()->entry(storyImage(3)));
    EXPECT_EQ(images.store()->totalBytes(), 20);
    // The refused bytes were wiped where they lay.
    EXPECT_EQ(wipes, 1);
    EXPECT_EQ(wipedBytes, 31);
    EXPECT_EQ(dirtyWipes, 0);
}

TEST_F(FeedImagesTest, AnAccountSwitchMidDownloadCancelsItAndWipesWhatWasStored)
{
    service.on("GET", storyPath(1), image(pattern(10, 'x')));
    TaskProbe<void> loaded(images.prefetchScopedFeedImage(storyImage(1)));
    ASSERT_TRUE(finish(loaded));
    service.on("GET", storyPath(2), ScriptedResponse::held(image(pattern(12, 'z'))));
    TaskProbe<QByteArray> read(images.readScopedFeedImage(storyImage(2), &readerA));
    ASSERT_TRUE(service.waitForHeld(1));
    const int closedBefore = service.connectionsClosed();
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    images.handleStateChange();
    EXPECT_TRUE(images.store()->isClosed());
    ASSERT_TRUE(finish(read));
    EXPECT_EQ(read.errorText(), QStringLiteral("Bad state: media_account_changed"));
    EXPECT_TRUE(service.waitForConnectionsClosed(closedBefore + 1)) << "the server sees the read end";
    EXPECT_EQ(wipes, 1); // the stored image; the cut read held no bytes
    EXPECT_EQ(wipedBytes, 10);
    EXPECT_EQ(dirtyWipes, 0);
    service.releaseHeld();
    // The next read makes a fresh store for the new account.
    service.on("GET", storyPath(2), image(pattern(5, 'x')));
    TaskProbe<QByteArray> fresh(images.readScopedFeedImage(storyImage(2), &readerA));
    ASSERT_TRUE(finish(fresh));
    ASSERT_FALSE(fresh.failed()) << fresh.errorText().toStdString();
    EXPECT_EQ(fresh.value().size(), 5);
    EXPECT_FALSE(images.store()->isClosed());
    EXPECT_EQ(service.requests().last().header("authorization"), QByteArray("Token token-b"));
}

TEST_F(FeedImagesTest, LockingClearsTheStoreAndReadsDuringTheLockFail)
{
    answerStories(4);
    TaskProbe<void> loaded(images.prefetchScopedFeedImage(storyImage(1)));
    ASSERT_TRUE(finish(loaded));
    host.locked = true;
    TaskProbe<QByteArray> locked(images.readScopedFeedImage(storyImage(1), &readerA));
    ASSERT_TRUE(finish(locked));
    EXPECT_EQ(locked.errorText(), QStringLiteral("Bad state: media_account_changed"));
    EXPECT_FALSE(images.readyScopedPostImage(storyImage(1), &readerA));
    images.handleStateChange();
    EXPECT_TRUE(images.store()->isClosed());
    EXPECT_EQ(wipes, 1);
    host.locked = false;
    TaskProbe<QByteArray> again(images.readScopedFeedImage(storyImage(1), &readerA));
    ASSERT_TRUE(finish(again));
    EXPECT_EQ(again.value().size(), 4);
    EXPECT_EQ(service.requests().size(), 2);
}

TEST_F(FeedImagesTest, AValidatedPostImageIsRevalidatedAfterTwentySecondsAndKeptWhenNotModified)
{
    service.on("GET", postPath(), [](const RecordedRequest& request) {
        return request.header("if-none-match") == kTag1.toUtf8() ? notModified(kTag1)
                                                                  : image(QByteArrayLiteral("original"), kTag1);
    });
    TaskProbe<QByteArray> first(images.readScopedFeedImage(postOriginal(), &readerA));
    ASSERT_TRUE(finish(first));
    ASSERT_FALSE(first.failed()) << first.errorText().toStdString();
    EXPECT_EQ(first.value(), QByteArrayLiteral("original"));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].header("if-none-match"), QByteArray());
    EXPECT_EQ(service.requests()[0].header("x-vesk-media-cache"), QByteArray("revalidate"));
    EXPECT_EQ(disk.writes, QStringList({MemoryPostImageDisk::keyOf(QStringLiteral("7"), postOriginal()) + u'|' + kTag1}));
    const auto entry = images.store()->entry(postOriginal());
    const void* storedBytes = entry->bytes->view().data();
    EXPECT_TRUE(images.readyScopedPostImage(postOriginal(), &readerA));

    host.advanceMillis(20'000);
    EXPECT_TRUE(entry->stale);
    EXPECT_FALSE(images.readyScopedPostImage(postOriginal(), &readerA));
    TaskProbe<QByteArray> again(images.readScopedFeedImage(postOriginal(), &readerA));
    ASSERT_TRUE(finish(again));
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[1].header("if-none-match"), kTag1.toUtf8());
    EXPECT_EQ(again.value(), QByteArrayLiteral("original"));
    EXPECT_EQ(images.store()->entry(postOriginal())->bytes->view().data(), storedBytes);
    EXPECT_FALSE(entry->stale);
    EXPECT_EQ(disk.writes.size(), 1);
}

TEST_F(FeedImagesTest, ASealedDiskCopyThatMatchesTheValidatorIsServedWithoutDownloadingBytes)
{
    disk.sealed.insert(MemoryPostImageDisk::keyOf(QStringLiteral("7"), postOriginal()), {kTag2, QByteArrayLiteral("sealed")});
    service.on("GET", postPath(), notModified(kTag2));
    TaskProbe<QByteArray> read(images.readScopedFeedImage(postOriginal(), &readerA));
    ASSERT_TRUE(finish(read));
    ASSERT_FALSE(read.failed()) << read.errorText().toStdString();
    EXPECT_EQ(read.value(), QByteArrayLiteral("sealed"));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].header("if-none-match"), kTag2.toUtf8());
    EXPECT_EQ(disk.reads, 1);
    EXPECT_TRUE(disk.writes.isEmpty());
}

TEST_F(FeedImagesTest, ANotModifiedAnswerWithoutAReadableDiskCopyAsksForTheFullImage)
{
    // The sealed copy carries the tag but no longer opens.
    disk.sealed.insert(MemoryPostImageDisk::keyOf(QStringLiteral("7"), postOriginal()), {kTag2, QByteArrayLiteral("broken")});
    disk.readsFail = true;
    service.on("GET", postPath(), [](const RecordedRequest& request) {
        return request.header("if-none-match").isEmpty() ? image(QByteArrayLiteral("full"), kTag3) : notModified(kTag2);
    });
    TaskProbe<QByteArray> read(images.readScopedFeedImage(postOriginal(), &readerA));
    ASSERT_TRUE(finish(read));
    ASSERT_FALSE(read.failed()) << read.errorText().toStdString();
    EXPECT_EQ(read.value(), QByteArrayLiteral("full"));
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[0].header("if-none-match"), kTag2.toUtf8());
    EXPECT_EQ(service.requests()[1].header("if-none-match"), QByteArray());
    EXPECT_EQ(disk.reads, 1);
    EXPECT_EQ(disk.sealed.value(MemoryPostImageDisk::keyOf(QStringLiteral("7"), postOriginal())).validator, kTag3);
}

TEST_F(FeedImagesTest, ANotModifiedAnswerUnderAnotherTagFailsTheRead)
{
    disk.sealed.insert(MemoryPostImageDisk::keyOf(QStringLiteral("7"), postOriginal()), {kTag2, QByteArrayLiteral("old")});
    service.on("GET", postPath(), notModified(kTag3));
    TaskProbe<QByteArray> read(images.readScopedFeedImage(postOriginal(), &readerA));
    ASSERT_TRUE(finish(read));
    EXPECT_EQ(read.errorText(), QStringLiteral("Bad state: media_unavailable"));
    EXPECT_EQ(disk.reads, 0);
    EXPECT_FALSE(images.store()->entry(postOriginal()));
}

TEST_F(FeedImagesTest, AnAccessRefusalDropsTheSealedCopyAndTheEntry)
{
    disk.sealed.insert(MemoryPostImageDisk::keyOf(QStringLiteral("7"), postOriginal()), {kTag1, QByteArrayLiteral("old")});
    for (const int status : {401, 403, 404, 410}) {
        SCOPED_TRACE(status);
        service.on("GET", postPath(), ScriptedResponse::json(status, R"({"detail":"no"})"));
        TaskProbe<QByteArray> read(images.readScopedFeedImage(postOriginal(), &readerA));
        ASSERT_TRUE(finish(read));
        EXPECT_EQ(read.errorText(), QStringLiteral("ScopedMediaAccessDenied: media_access_denied"));
        EXPECT_FALSE(images.store()->entry(postOriginal()));
    }
    EXPECT_TRUE(disk.sealed.isEmpty());
    EXPECT_EQ(disk.removals.first(), MemoryPostImageDisk::keyOf(QStringLiteral("7"), postOriginal()));
    EXPECT_EQ(disk.removals.size(), 4);
    // A story image has no disk key: nothing to remove there.
    service.on("GET", storyPath(1), ScriptedResponse::json(403, R"({"detail":"no"})"));
    TaskProbe<QByteArray> story(images.readScopedFeedImage(storyImage(1), &readerA));
    ASSERT_TRUE(finish(story));
    EXPECT_EQ(story.errorText(), QStringLiteral("ScopedMediaAccessDenied: media_access_denied"));
    EXPECT_EQ(disk.removals.size(), 4);
}

TEST_F(FeedImagesTest, IdleImagesExpireTwentyOrOneHundredTwentySecondsAfterTheLastReader)
{
    answerStories(1, 's');
    service.on("GET", postPath(), image(QByteArrayLiteral("p"), kTag1));
    TaskProbe<QByteArray> story(images.readScopedFeedImage(storyImage(1), &readerA));
    TaskProbe<QByteArray> post(images.readScopedFeedImage(postOriginal(), &readerA));
    ASSERT_TRUE(finish(story) && finish(post));
    host.advanceMillis(60'000);
    EXPECT_EQ(images.store()->keys().size(), 2); // a reader still shows both
    images.releaseScopedFeedImages(&readerA);
    host.advanceMillis(19'999);
    EXPECT_TRUE(images.store()->entry(storyImage(1)));
    host.advanceMillis(1);
    EXPECT_FALSE(images.store()->entry(storyImage(1)));
    host.advanceMillis(99'999);
    EXPECT_TRUE(images.store()->entry(postOriginal()));
    host.advanceMillis(1);
    EXPECT_FALSE(images.store()->entry(postOriginal()));
    EXPECT_EQ(images.store()->totalBytes(), 0);
}

TEST_F(FeedImagesTest, AFailedDownloadRemovesTheEntrySoTheNextReadStartsAfresh)
{
    service.on("GET", storyPath(1), ScriptedResponse::held(ScriptedResponse::json(503, R"({"detail":"busy"})")));
    TaskProbe<QByteArray> first(images.readScopedFeedImage(storyImage(1), &readerA));
    TaskProbe<QByteArray> second(images.readScopedFeedImage(storyImage(1), &readerB));
    ASSERT_TRUE(service.waitForHeld(1));
    service.releaseHeld();
    ASSERT_TRUE(finish(first) && finish(second));
    EXPECT_EQ(first.errorText(), QStringLiteral("Bad state: media_unavailable"));
    EXPECT_EQ(second.errorText(), QStringLiteral("Bad state: media_unavailable"));
    EXPECT_FALSE(images.store()->entry(storyImage(1)));
    service.on("GET", storyPath(1), image(pattern(3, 'x')));
    TaskProbe<QByteArray> third(images.readScopedFeedImage(storyImage(1), &readerA));
    ASSERT_TRUE(finish(third));
    EXPECT_EQ(third.value().size(), 3);
    EXPECT_EQ(service.requests().size(), 2);
}

TEST_F(FeedImagesTest, AForegroundReadThatStallsFifteenSecondsFails)
{
    ScriptedResponse stalled = image(pattern(8, 'q'));
    stalled.hold = ScriptedResponse::Hold::InBody;
    stalled.holdAfterBytes = 2;
    service.on("GET", storyPath(1), stalled);
    TaskProbe<QByteArray> read(images.readScopedFeedImage(storyImage(1), &readerA));
    ASSERT_TRUE(service.waitForHeld(1));
    ASSERT_TRUE(waitUntil([&] { return host.fakeTimers().pendingCount() > 1; }));
    host.advanceMillis(15'000);
    ASSERT_TRUE(finish(read));
    EXPECT_EQ(read.errorText(), QStringLiteral("TimeoutException after 0:00:15.000000: content_image_stalled"));
    EXPECT_FALSE(images.store()->entry(storyImage(1)));
    service.releaseHeld();
}

TEST_F(FeedImagesTest, ThePostImageProviderDecodesUntilTheImageIsEvicted)
{
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "PNG"));
    service.on("GET", storyPath(1), image(png));
    FeedImages large(host, leases, disk, registry);
    TaskProbe<std::shared_ptr<ScopedPostImage>> shown(large.readScopedPostImage(storyImage(1), &readerA));
    ASSERT_TRUE(finish(shown));
    ASSERT_FALSE(shown.failed()) << shown.errorText().toStdString();
    const std::shared_ptr<ScopedPostImage> image = shown.value();
    EXPECT_EQ(ScopedFeedImageProvider::sourceUrl(image->sourceId()), QStringLiteral("image://vesk-feed/") + image->sourceId());
    ScopedFeedImageProvider provider(registry);
    QSize size;
    const QImage full = provider.requestImage(image->sourceId(), &size, QSize());
    EXPECT_EQ(size, QSize(40, 20));
    EXPECT_EQ(full.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(provider.requestImage(image->sourceId(), &size, QSize(20, 20)).size(), QSize(20, 10));
    image->track(QStringLiteral("sized-20"));
    EXPECT_EQ(image->trackedProviders(), QSet<QString>({QStringLiteral("sized-20")}));
    large.clearFeedImages();
    EXPECT_FALSE(image->isLive());
    EXPECT_TRUE(image->trackedProviders().isEmpty());
    EXPECT_TRUE(provider.requestImage(image->sourceId(), &size, QSize()).isNull());
    EXPECT_TRUE(size.isEmpty());
    EXPECT_TRUE(provider.requestImage(QStringLiteral("s999"), &size, QSize()).isNull());
    image->track(QStringLiteral("late"));
    EXPECT_TRUE(image->trackedProviders().isEmpty());
}

// A real lease that was closed never hands out an answer; this one does, as
// a lease that had just finished when the account changed would.
TEST(FeedImagesLateAnswerTest, AnAnswerAfterAnAccountSwitchIsWipedAndTheReadFails)
{
    FakeStateHost host;
    host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me")));
    ScriptedLeases leases;
    MemoryPostImageDisk disk;
    FeedImages images{host, leases, disk, std::make_shared<ScopedImageRegistry>(), nullptr, 30};
    int wipes = 0;
    qsizetype wipedBytes = 0;
    images.setWipeObserver([&](QByteArrayView wiped) {
        ++wipes;
        EXPECT_EQ(wiped.toByteArray().count('\0'), wiped.size()) << "wiped bytes are zero";
        wipedBytes += wiped.size();
    });
    int reader = 0;
    leases.answer = [](const ScriptedLeases::Request&) { return bytesOf(pattern(10, 'x')); };
    TaskProbe<void> loaded(images.prefetchScopedFeedImage(storyImage(1)));
    ASSERT_TRUE(loaded.done());
    leases.answer = nullptr;
    TaskProbe<QByteArray> read(images.readScopedFeedImage(storyImage(2), &reader));
    ASSERT_EQ(leases.requests.size(), 2);
    EXPECT_TRUE(leases.requests[1]->foreground());
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    images.handleStateChange();
    EXPECT_TRUE(images.store()->isClosed());
    EXPECT_EQ(wipes, 1); // the stored image
    leases.requests[1]->reply.complete(bytesOf(pattern(12, 'z')));
    ASSERT_TRUE(read.done());
    EXPECT_EQ(read.errorText(), QStringLiteral("Bad state: media_account_changed"));
    EXPECT_EQ(wipes, 2); // and the late answer
    EXPECT_EQ(wipedBytes, 22);
    EXPECT_EQ(leases.closed, 2);
}

TEST(FeedImagePathsTest, OnlyScopedFeedImagePathsAreFeedImages)
{
    struct Case {
        QString url;
        bool feedImage;
    };
    const Case cases[] = {
        {storyImage(1).toString(), true},
        {postOriginal().toString(), true},
        {QStringLiteral("https://api.vesk.test/api/content-media/shorts/%1/poster/").arg(kUuid), true},
        {QStringLiteral("https://api.vesk.test/api/content-media/profile-photos/12/%1/image/").arg(kUuid), true},
        {QStringLiteral("https://api.vesk.test/api/content-media/posts/%1/media/%2/video/").arg(kUuid, kUuid2), false},
        {QStringLiteral("https://api.vesk.test/api/content-media/shorts/%1/video/").arg(kUuid), false},
        {QStringLiteral("https://elsewhere.example/api/content-media/stories/%1/image/").arg(kUuid), false},
        {QStringLiteral("http://api.vesk.test/api/content-media/stories/%1/image/").arg(kUuid), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(FeedImages::isScopedFeedImage(QUrl(c.url)), c.feedImage);
    }
}

} // namespace
} // namespace vesk::test
