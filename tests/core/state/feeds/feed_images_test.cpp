#include "core/state/feeds/feed_images.h"
#include "core/state/feeds/scoped_feed_image_provider.h"
#include "core/state/feeds/scoped_image_registry.h"
#include "core/media/scoped_media_access_denied.h"
#include "core/state/feeds/scoped_post_image.h"
#include "tests/core/state/feeds/scripted_leases.h"
#include "tests/support/core/fake_state_host.h"
#include "tests/support/task_probe.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

const QString kUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kUuid2 = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");

QUrl storyImage(int n)
{
    return QUrl(QStringLiteral("https://api.vesk.test/api/content-media/stories/0f8fad5b-d9cb-469f-a165-%1/image/"
                               "?rendition=display")
                    .arg(n, 12, 10, QLatin1Char('0')));
}

QUrl postOriginal()
{
    return QUrl(QStringLiteral("https://api.vesk.test/api/content-media/posts/%1/media/%2/image/").arg(kUuid, kUuid2));
}

QByteArray pattern(qsizetype size, char fill)
{
    return QByteArray(size, fill);
}

ScopedImageRepresentation bytesOf(QByteArray bytes, std::optional<QString> validator = {})
{
    return {std::move(bytes), std::move(validator)};
}

class FeedImagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me")));
        images.setWipeObserver([this](QByteArrayView wiped) {
            ++wipes;
            if (wiped.isEmpty() || QByteArrayView(wiped).toByteArray().count('\0') != wiped.size()) {
                ++dirtyWipes;
            }
            wipedBytes += wiped.size();
        });
    }

    // Answers every request at once with `size` bytes of `fill`.
    void answerAll(qsizetype size, char fill = 'x')
    {
        leases.answer = [size, fill](const ScriptedLeases::Request&) { return bytesOf(pattern(size, fill)); };
    }

    FakeStateHost host;
    ScriptedLeases leases;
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
    TaskProbe<QByteArray> first(images.readScopedFeedImage(storyImage(1), &readerA));
    TaskProbe<QByteArray> second(images.readScopedFeedImage(storyImage(1), &readerB));
    ASSERT_EQ(leases.requests.size(), 1);
    EXPECT_TRUE(leases.requests[0]->foreground());
    leases.requests[0]->reply.complete(bytesOf(QByteArrayLiteral("image-bytes")));
    ASSERT_TRUE(first.done() && second.done());
    ASSERT_FALSE(first.failed()) << first.errorText().toStdString();
    EXPECT_EQ(first.value(), QByteArrayLiteral("image-bytes"));
    EXPECT_EQ(second.value(), QByteArrayLiteral("image-bytes"));
    const auto entry = images.store()->entry(storyImage(1));
    ASSERT_TRUE(entry && entry->bytes);
    EXPECT_NE(first.value().constData(), second.value().constData());
    EXPECT_NE(first.value().constData(), entry->bytes->view().data());
    // Wiping the store leaves the readers' copies alone.
    images.clearFeedImages();
    EXPECT_EQ(first.value(), QByteArrayLiteral("image-bytes"));
    EXPECT_EQ(wipes, 1);
    EXPECT_EQ(dirtyWipes, 0);
    EXPECT_EQ(leases.closed, 1);
}

TEST_F(FeedImagesTest, TheBudgetEvictsIdleNeverPaintedImagesFirstThenIdleOnes)
{
    answerAll(10);
    TaskProbe<QByteArray> shown(images.readScopedFeedImage(storyImage(1), &readerA));
    TaskProbe<void> b(images.prefetchScopedFeedImage(storyImage(2)));
    TaskProbe<std::shared_ptr<ScopedPostImage>> c(images.readScopedPostImage(storyImage(3), &readerB));
    ASSERT_TRUE(shown.done() && b.done() && c.done());
    images.releaseScopedFeedImages(&readerB);
    c.value()->markPainted(QStringLiteral("view-1"));
    EXPECT_EQ(images.store()->totalBytes(), 30); // exactly the budget is allowed

    TaskProbe<void> d(images.prefetchScopedFeedImage(storyImage(4)));
    ASSERT_TRUE(d.done());
    EXPECT_EQ(images.store()->keys().size(), 3);
    EXPECT_FALSE(images.store()->entry(storyImage(2))); // idle and never painted
    TaskProbe<void> e(images.prefetchScopedFeedImage(storyImage(5)));
    ASSERT_TRUE(e.done());
    EXPECT_FALSE(images.store()->entry(storyImage(4))); // the painted one is older but kept
    EXPECT_TRUE(images.store()->entry(storyImage(3)));
    // The newest idle image that was never painted goes before the painted one.
    TaskProbe<void> f(images.prefetchScopedFeedImage(storyImage(6)));
    ASSERT_TRUE(f.done());
    EXPECT_FALSE(images.store()->entry(storyImage(5)));
    EXPECT_TRUE(images.store()->entry(storyImage(3)));
    // With every idle image painted, the least recently used idle one goes.
    images.store()->displayImage(images.store()->entry(storyImage(6)))->markPainted(QStringLiteral("view-2"));
    TaskProbe<void> g(images.prefetchScopedFeedImage(storyImage(7)));
    ASSERT_TRUE(g.done());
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
    answerAll(10);
    TaskProbe<void> a(images.prefetchScopedFeedImage(storyImage(1)));
    TaskProbe<void> b(images.prefetchScopedFeedImage(storyImage(2)));
    answerAll(31, 'y');
    TaskProbe<QByteArray> huge(images.readScopedFeedImage(storyImage(3), &readerA));
    ASSERT_TRUE(huge.done());
    EXPECT_EQ(huge.errorText(), QStringLiteral("Bad state: feed_image_over_budget"));
    EXPECT_EQ(images.store()->keys().size(), 2);
    EXPECT_FALSE(images.store()->entry(storyImage(3)));
    EXPECT_EQ(images.store()->totalBytes(), 20);
    // The refused bytes were wiped where they lay.
    EXPECT_EQ(wipes, 1);
    EXPECT_EQ(wipedBytes, 31);
    EXPECT_EQ(dirtyWipes, 0);
}

TEST_F(FeedImagesTest, AnAccountSwitchMidDownloadWipesTheBytes)
{
    answerAll(10);
    TaskProbe<void> loaded(images.prefetchScopedFeedImage(storyImage(1)));
    leases.answer = nullptr;
    TaskProbe<QByteArray> read(images.readScopedFeedImage(storyImage(2), &readerA));
    ASSERT_EQ(leases.requests.size(), 2);
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    images.handleStateChange();
    EXPECT_TRUE(images.store()->isClosed());
    EXPECT_EQ(wipes, 1); // the stored image
    leases.requests[1]->reply.complete(bytesOf(pattern(12, 'z')));
    ASSERT_TRUE(read.done());
    EXPECT_EQ(read.errorText(), QStringLiteral("Bad state: media_account_changed"));
    EXPECT_EQ(wipes, 2); // and the late answer
    EXPECT_EQ(wipedBytes, 22);
    EXPECT_EQ(dirtyWipes, 0);
    // The next read makes a fresh store for the new account.
    answerAll(5);
    TaskProbe<QByteArray> fresh(images.readScopedFeedImage(storyImage(2), &readerA));
    ASSERT_TRUE(fresh.done());
    EXPECT_EQ(fresh.value().size(), 5);
    EXPECT_FALSE(images.store()->isClosed());
}

TEST_F(FeedImagesTest, LockingClearsTheStoreAndReadsDuringTheLockFail)
{
    answerAll(4);
    TaskProbe<void> loaded(images.prefetchScopedFeedImage(storyImage(1)));
    host.locked = true;
    TaskProbe<QByteArray> locked(images.readScopedFeedImage(storyImage(1), &readerA));
    EXPECT_EQ(locked.errorText(), QStringLiteral("Bad state: media_account_changed"));
    EXPECT_FALSE(images.readyScopedPostImage(storyImage(1), &readerA));
    images.handleStateChange();
    EXPECT_TRUE(images.store()->isClosed());
    EXPECT_EQ(wipes, 1);
    host.locked = false;
    TaskProbe<QByteArray> again(images.readScopedFeedImage(storyImage(1), &readerA));
    ASSERT_TRUE(again.done());
    EXPECT_EQ(leases.requests.size(), 2);
}

TEST_F(FeedImagesTest, AValidatedPostImageIsRevalidatedAfterTwentySecondsAndKeptWhenNotModified)
{
    leases.answer = [](const ScriptedLeases::Request& request) {
        return request.validator == u"\"v1\"" ? ScopedImageRepresentation{std::nullopt, QStringLiteral("\"v1\"")}
                                             : bytesOf(QByteArrayLiteral("original"), QStringLiteral("\"v1\""));
    };
    TaskProbe<QByteArray> first(images.readScopedFeedImage(postOriginal(), &readerA));
    ASSERT_TRUE(first.done());
    EXPECT_EQ(first.value(), QByteArrayLiteral("original"));
    EXPECT_TRUE(leases.requests[0]->validator.isEmpty());
    EXPECT_EQ(disk.writes, QStringList({MemoryPostImageDisk::keyOf(QStringLiteral("7"), postOriginal()) + QStringLiteral("|\"v1\"")}));
    const auto entry = images.store()->entry(postOriginal());
    const void* storedBytes = entry->bytes->view().data();
    EXPECT_TRUE(images.readyScopedPostImage(postOriginal(), &readerA));

    host.advanceMillis(20'000);
    EXPECT_TRUE(entry->stale);
    EXPECT_FALSE(images.readyScopedPostImage(postOriginal(), &readerA));
    TaskProbe<QByteArray> again(images.readScopedFeedImage(postOriginal(), &readerA));
    ASSERT_TRUE(again.done());
    ASSERT_EQ(leases.requests.size(), 2);
    EXPECT_EQ(leases.requests[1]->validator, QStringLiteral("\"v1\""));
    EXPECT_EQ(again.value(), QByteArrayLiteral("original"));
    EXPECT_EQ(images.store()->entry(postOriginal())->bytes->view().data(), storedBytes);
    EXPECT_FALSE(entry->stale);
    EXPECT_EQ(disk.writes.size(), 1);
}

TEST_F(FeedImagesTest, ASealedDiskCopyThatMatchesTheValidatorIsServedWithoutDownloadingBytes)
{
    const QString account = QStringLiteral("7");
    disk.sealed.insert(MemoryPostImageDisk::keyOf(account, postOriginal()), {QStringLiteral("\"v9\""), QByteArrayLiteral("sealed")});
    leases.answer = [](const ScriptedLeases::Request& request) {
        return ScopedImageRepresentation{std::nullopt, request.validator};
    };
    TaskProbe<QByteArray> read(images.readScopedFeedImage(postOriginal(), &readerA));
    ASSERT_TRUE(read.done());
    EXPECT_EQ(read.value(), QByteArrayLiteral("sealed"));
    ASSERT_EQ(leases.requests.size(), 1);
    EXPECT_EQ(leases.requests[0]->validator, QStringLiteral("\"v9\""));
    EXPECT_EQ(disk.reads, 1);
    EXPECT_TRUE(disk.writes.isEmpty());
}

TEST_F(FeedImagesTest, ANotModifiedAnswerWithoutAUsableDiskCopyAsksForTheFullImage)
{
    disk.sealed.insert(MemoryPostImageDisk::keyOf(QStringLiteral("7"), postOriginal()),
                       {QStringLiteral("\"v2\""), QByteArrayLiteral("stale")});
    leases.answer = [](const ScriptedLeases::Request& request) {
        // Not modified, but confirmed under a tag the disk copy does not carry.
        return request.validator.isEmpty() ? bytesOf(QByteArrayLiteral("full"), QStringLiteral("\"v3\""))
                                           : ScopedImageRepresentation{std::nullopt, QStringLiteral("\"v3\"")};
    };
    TaskProbe<QByteArray> read(images.readScopedFeedImage(postOriginal(), &readerA));
    ASSERT_TRUE(read.done());
    EXPECT_EQ(read.value(), QByteArrayLiteral("full"));
    ASSERT_EQ(leases.requests.size(), 2);
    EXPECT_EQ(leases.requests[0]->validator, QStringLiteral("\"v2\""));
    EXPECT_TRUE(leases.requests[1]->validator.isEmpty());
    EXPECT_EQ(disk.reads, 1);
    EXPECT_EQ(disk.sealed.value(MemoryPostImageDisk::keyOf(QStringLiteral("7"), postOriginal())).validator,
              QStringLiteral("\"v3\""));
}

TEST_F(FeedImagesTest, AnAccessRefusalDropsTheSealedCopyAndTheEntry)
{
    disk.sealed.insert(MemoryPostImageDisk::keyOf(QStringLiteral("7"), postOriginal()), {QStringLiteral("\"v1\""), QByteArrayLiteral("old")});
    leases.answer = [](const ScriptedLeases::Request&) -> ScopedImageRepresentation {
        throw ScopedMediaAccessDenied(QStringLiteral("scoped_media_denied"));
    };
    TaskProbe<QByteArray> read(images.readScopedFeedImage(postOriginal(), &readerA));
    ASSERT_TRUE(read.done());
    EXPECT_EQ(read.errorText(), QStringLiteral("ScopedMediaAccessDenied: scoped_media_denied"));
    EXPECT_FALSE(images.store()->entry(postOriginal()));
    EXPECT_EQ(disk.removals, QStringList({MemoryPostImageDisk::keyOf(QStringLiteral("7"), postOriginal())}));
    // A story image has no disk key: nothing to remove there.
    TaskProbe<QByteArray> story(images.readScopedFeedImage(storyImage(1), &readerA));
    ASSERT_TRUE(story.done());
    EXPECT_EQ(disk.removals.size(), 1);
}

TEST_F(FeedImagesTest, IdleImagesExpireTwentyOrOneHundredTwentySecondsAfterTheLastReader)
{
    leases.answer = [](const ScriptedLeases::Request& request) {
        return request.uri == postOriginal() ? bytesOf(QByteArrayLiteral("p"), QStringLiteral("\"v\""))
                                             : bytesOf(QByteArrayLiteral("s"));
    };
    TaskProbe<QByteArray> story(images.readScopedFeedImage(storyImage(1), &readerA));
    TaskProbe<QByteArray> post(images.readScopedFeedImage(postOriginal(), &readerA));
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
    TaskProbe<QByteArray> first(images.readScopedFeedImage(storyImage(1), &readerA));
    TaskProbe<QByteArray> second(images.readScopedFeedImage(storyImage(1), &readerB));
    leases.requests[0]->reply.fail(std::make_exception_ptr(StateError(QStringLiteral("network"))));
    EXPECT_EQ(first.errorText(), QStringLiteral("Bad state: network"));
    EXPECT_EQ(second.errorText(), QStringLiteral("Bad state: network"));
    EXPECT_FALSE(images.store()->entry(storyImage(1)));
    answerAll(3);
    TaskProbe<QByteArray> third(images.readScopedFeedImage(storyImage(1), &readerA));
    ASSERT_TRUE(third.done());
    EXPECT_EQ(third.value().size(), 3);
    EXPECT_EQ(leases.requests.size(), 2);
}

TEST_F(FeedImagesTest, ThePostImageProviderDecodesUntilTheImageIsEvicted)
{
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "PNG"));
    leases.answer = [png](const ScriptedLeases::Request&) { return bytesOf(png); };
    FeedImages large(host, leases, disk, registry);
    TaskProbe<std::shared_ptr<ScopedPostImage>> shown(large.readScopedPostImage(storyImage(1), &readerA));
    ASSERT_TRUE(shown.done());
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

TEST_F(FeedImagesTest, OnlyScopedFeedImagePathsAreFeedImages)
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
