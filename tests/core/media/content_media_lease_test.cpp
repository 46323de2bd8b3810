#include "core/media/playback/content_media_lease.h"

#include "core/api/tolvane_api.h"
#include "core/media/media_download_gate.h"
#include "core/media/media_playback_priority.h"
#include "core/media/scoped_media_access_denied.h"
#include "core/media/video_network_estimate.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/task_probe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

const QString kImagePath = QStringLiteral(
    "/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/7c9e6679-7425-40de-944b-e07fc1f90ae7/image/");
const QString kVideoPath = QStringLiteral(
    "/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/7c9e6679-7425-40de-944b-e07fc1f90ae7/video/");
const QString kChatPath = QStringLiteral("/api/messages/attachments/3f2504e0-4f89-41d3-9a0c-0305e82c3301/blob/");
const QString kTag = QStringLiteral("\"vesk-image-") + QString(64, u'a') + u'"';
const QString kOtherTag = QStringLiteral("\"vesk-image-") + QString(64, u'b') + u'"';

QUrl at(const QString& path)
{
    return QUrl(QStringLiteral("https://api.vesk.test") + path);
}

// The real API client; counts the body chunks it hands out, so a test can
// move the fake clock exactly when one has arrived.
class ChunkCountingApi final : public TolvaneApi {
public:
    static TolvaneApiOptions options()
    {
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.requestTimeoutMicros = 20'000'000;
        return options;
    }

    explicit ChunkCountingApi(Tag tag) : TolvaneApi(tag, options()) {}
    static std::shared_ptr<ChunkCountingApi> make() { return std::make_shared<ChunkCountingApi>(Tag()); }

    QCoro::Task<ContentMediaResponse> openContentMedia(QUrl uri, std::function<bool()> isCurrent, QString method,
                                                       MediaCancelRegistration onCancelReady,
                                                       std::optional<QString> range,
                                                       std::optional<QString> imageCacheValidator) override
    {
        QCoro::Task<ContentMediaResponse> opening = TolvaneApi::openContentMedia(
            std::move(uri), std::move(isCurrent), std::move(method), std::move(onCancelReady), std::move(range),
            std::move(imageCacheValidator));
        ContentMediaResponse response = co_await std::move(opening);
        if (response.body) {
            response.body = std::make_shared<Counting>(std::move(response.body), chunks);
        }
        co_return response;
    }

    std::shared_ptr<int> chunks = std::make_shared<int>(0);

private:
    class Counting final : public ContentMediaStream {
    public:
        Counting(std::shared_ptr<ContentMediaStream> inner, std::shared_ptr<int> count)
            : m_inner(std::move(inner)), m_count(std::move(count))
        {
        }
        QCoro::Task<std::optional<QByteArray>> next() override { return pull(m_inner, m_count); }
        void cancel() override { m_inner->cancel(); }

    private:
        static QCoro::Task<std::optional<QByteArray>> pull(std::shared_ptr<ContentMediaStream> inner,
                                                           std::shared_ptr<int> count)
        {
            QCoro::Task<std::optional<QByteArray>> reading = inner->next();
            std::optional<QByteArray> chunk = co_await std::move(reading);
            if (chunk) {
                ++*count;
            }
            co_return chunk;
        }
        std::shared_ptr<ContentMediaStream> m_inner;
        std::shared_ptr<int> m_count;
    };
};

class ContentMediaLeaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        api->setToken(QStringLiteral("token-a"));
    }

    void TearDown() override
    {
        for (const std::shared_ptr<ContentMediaLease>& made : leases) {
            EXPECT_EQ(made->openResponseCount(), 0) << "a response stayed registered";
            made->close();
        }
        // Every path that gives up a response gives up its foreground read.
        EXPECT_EQ(priority().activeForegroundReads(), 0);
        api->close();
    }

    MediaPlaybackPriority& priority() const { return api->mediaPlaybackPriority(); }

    std::shared_ptr<ContentMediaLease> lease(bool chat = false)
    {
        ContentMediaLease::Options options{[this] { return current; }, chat};
        leases.push_back(std::make_shared<ContentMediaLease>(
            ContentMediaLeaseServices{api, &gate, &estimate, &timers, &clock}, std::move(options)));
        return leases.back();
    }

    void advanceSeconds(double seconds) { clock.advance(qint64(seconds * 1'000'000)); }

    FakeService service;
    std::shared_ptr<ChunkCountingApi> api = ChunkCountingApi::make();
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    MediaDownloadGate gate{4};
    VideoNetworkEstimate estimate;
    bool current = true;
    std::vector<std::shared_ptr<ContentMediaLease>> leases;
};

TEST_F(ContentMediaLeaseTest, AGetCountsAsForegroundReadFromSendingUntilReleasedAndAHeadNever)
{
    service.on("HEAD", kVideoPath, ScriptedResponse::text(200, "", "video/mp4"));
    const auto media = lease();
    ContentMediaLease::OpenOptions head;
    head.method = QStringLiteral("HEAD");
    TaskProbe<ContentMediaLease::Response> probed(media->open(at(kVideoPath), head));
    ASSERT_TRUE(probed.wait());
    ASSERT_FALSE(probed.failed()) << probed.errorText().toStdString();
    EXPECT_EQ(priority().activeForegroundReads(), 0);
    media->release(probed.value());

    service.on("GET", kVideoPath, ScriptedResponse::held(ScriptedResponse::text(200, "VIDEO", "video/mp4")));
    TaskProbe<ContentMediaLease::Response> get(media->open(at(kVideoPath)));
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_EQ(priority().activeForegroundReads(), 1) << "counted while the request travels";
    service.releaseHeld();
    ASSERT_TRUE(get.wait());
    ASSERT_FALSE(get.failed()) << get.errorText().toStdString();
    EXPECT_EQ(priority().activeForegroundReads(), 1);
    EXPECT_EQ(media->openResponseCount(), 1);
    media->release(get.value());
    EXPECT_EQ(priority().activeForegroundReads(), 0);
    EXPECT_EQ(media->openResponseCount(), 0);
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[1].header("authorization"), QByteArray("Token token-a"));
}

TEST_F(ContentMediaLeaseTest, ABackgroundReadWaitsForTheReleaseOrAnUrgentDownload)
{
    service.on("GET", kVideoPath, ScriptedResponse::text(200, "VIDEO", "video/mp4"));
    const auto media = lease();
    const std::function<QCoro::Task<void>()> backgroundRead = [this] { return priority().waitBeforeBackgroundRead(); };
    for (const bool urgent : {false, true}) {
        SCOPED_TRACE(urgent ? "urgent download" : "release");
        TaskProbe<ContentMediaLease::Response> playing(media->open(at(kVideoPath)));
        ASSERT_TRUE(playing.wait());
        ASSERT_FALSE(playing.failed()) << playing.errorText().toStdString();
        TaskProbe<void> waiting(priority().background<void>(backgroundRead));
        EXPECT_FALSE(waitUntil([&] { return waiting.done(); }, std::chrono::milliseconds(100)));
        MediaPlaybackPriority::Release release;
        if (urgent) {
            release = priority().urgentDownload();
        } else {
            media->release(playing.value());
        }
        EXPECT_TRUE(waiting.wait());
        if (release) {
            release();
            media->release(playing.value());
        }
    }
}

TEST_F(ContentMediaLeaseTest, MethodsAndRangesOutsideTheGrammarAreRefusedBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        QString method;
        std::optional<QString> range;
    };
    const Case cases[] = {
        {"POST", QStringLiteral("POST"), std::nullopt},
        {"lower-case get", QStringLiteral("get"), std::nullopt},
        {"a range of words", QStringLiteral("GET"), QStringLiteral("bytes=abc")},
        {"two ranges", QStringLiteral("GET"), QStringLiteral("bytes=0-1,5-9")},
    };
    const auto media = lease();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentMediaLease::OpenOptions options;
        options.method = c.method;
        options.range = c.range;
        TaskProbe<ContentMediaLease::Response> open(media->open(at(kVideoPath), options));
        ASSERT_TRUE(open.wait());
        EXPECT_TRUE(open.failed());
        EXPECT_TRUE(open.errorText().contains(c.range ? u"media range"_qs : u"media method"_qs))
            << open.errorText().toStdString();
        EXPECT_EQ(priority().activeForegroundReads(), 0);
    }
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(ContentMediaLeaseTest, ClosingWhileAnOpenWaitsCancelsItsRequest)
{
    service.on("GET", kVideoPath, ScriptedResponse::held(ScriptedResponse::text(200, "VIDEO", "video/mp4")));
    const auto media = lease();
    TaskProbe<ContentMediaLease::Response> open(media->open(at(kVideoPath)));
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_EQ(media->pendingOpenCount(), 1);
    media->close();
    ASSERT_TRUE(open.wait());
    EXPECT_EQ(open.errorText(), QStringLiteral("TolvaneApiException(0): media_cancelled"));
    EXPECT_TRUE(service.waitForConnectionsClosed(1)) << "the server sees the connection end";
    EXPECT_EQ(media->openResponseCount(), 0);
    EXPECT_EQ(media->pendingOpenCount(), 0);

    TaskProbe<ContentMediaLease::Response> afterClose(media->open(at(kVideoPath)));
    ASSERT_TRUE(afterClose.wait());
    EXPECT_EQ(afterClose.errorText(), QStringLiteral("Bad state: media_account_changed"));
}

// The API client no longer wants the answer and refuses it; the lease passes
// that on and counts nothing.
TEST_F(ContentMediaLeaseTest, AnAccountChangeWhileTheAnswerTravelsFailsAndReleases)
{
    service.on("GET", kImagePath, ScriptedResponse::held(ScriptedResponse::text(200, "PNGDATA", "image/png")));
    const auto media = lease();
    TaskProbe<ScopedImageRepresentation> read(media->imageRepresentation(at(kImagePath), {}));
    ASSERT_TRUE(service.waitForHeld(1));
    current = false;
    service.releaseHeld();
    ASSERT_TRUE(read.wait());
    EXPECT_EQ(read.errorText().toStdString(), "TolvaneApiException(0): stale_auth_context");
    EXPECT_EQ(media->openResponseCount(), 0);
}

TEST_F(ContentMediaLeaseTest, ImageAnswersAndTheirOutcomes)
{
    struct Case {
        const char* name;
        ScriptedResponse response;
        QString validator;
        QString error;
        std::optional<QByteArray> bytes;
        std::optional<QString> answeredValidator;
    };
    ScriptedResponse tagged = ScriptedResponse::text(200, "PNGDATA", "image/png");
    tagged.headers.set("ETag", kTag.toUtf8());
    ScriptedResponse same = ScriptedResponse::text(304, "");
    same.headers.set("ETag", kTag.toUtf8());
    ScriptedResponse other = ScriptedResponse::text(304, "");
    other.headers.set("ETag", kOtherTag.toUtf8());
    ScriptedResponse unannounced = ScriptedResponse::text(200, "CHUNKED-IMAGE", "image/png");
    unannounced.chunked = true;
    const QString denied = QStringLiteral("ScopedMediaAccessDenied: media_access_denied");
    const Case cases[] = {
        {"full answer", tagged, {}, {}, QByteArrayLiteral("PNGDATA"), {}},
        {"no length announced", unannounced, {}, {}, QByteArrayLiteral("CHUNKED-IMAGE"), {}},
        {"not modified, same tag", same, kTag, {}, std::nullopt, kTag},
        {"not modified, other tag", other, kTag, QStringLiteral("Bad state: media_unavailable"), {}, {}},
        {"not modified without validator", same, {}, QStringLiteral("Bad state: media_unavailable"), {}, {}},
        {"401", ScriptedResponse::json(401, R"({"detail":"no"})"), {}, denied, {}, {}},
        {"403", ScriptedResponse::json(403, R"({"detail":"no"})"), {}, denied, {}, {}},
        {"404", ScriptedResponse::json(404, R"({"detail":"gone"})"), {}, denied, {}, {}},
        {"410", ScriptedResponse::json(410, R"({"detail":"gone"})"), {}, denied, {}, {}},
        {"500", ScriptedResponse::json(500, R"({"detail":"x"})"), {}, QStringLiteral("Bad state: media_unavailable"), {}, {}},
        {"cut short: the connection's failure", ScriptedResponse::wrongLength("PNG", 10), {},
         QStringLiteral("HttpException: Connection closed while receiving data, uri = https://api.vesk.test") + kImagePath,
         {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", kImagePath, c.response);
        const auto media = lease();
        TaskProbe<ScopedImageRepresentation> read(media->imageRepresentation(at(kImagePath), {}, c.validator));
        ASSERT_TRUE(read.wait());
        EXPECT_EQ(read.errorText().toStdString(), c.error.toStdString());
        if (c.error.isEmpty() && !read.failed()) {
            EXPECT_EQ(read.value().bytes, c.bytes);
            if (c.answeredValidator) {
                EXPECT_EQ(read.value().validator, c.answeredValidator);
            }
        }
        EXPECT_EQ(priority().activeForegroundReads(), 0);
    }
    EXPECT_EQ(service.requests().last().header("if-none-match"), QByteArray());
    EXPECT_EQ(service.requests()[2].header("if-none-match"), kTag.toUtf8());
}

// Runs the event loop until `done` without the pause between passes that
// waitUntil makes: a large body comes one socket buffer per pass.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    QTimer tick;
    tick.start(50);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

TEST_F(ContentMediaLeaseTest, TheLargestImageIsReadAndOneByteMoreFailsBeforeItsBody)
{
    const QByteArray largest(int(ContentMediaLease::kMaxImageBytes), 'i');
    service.on("GET", kImagePath, ScriptedResponse::text(200, largest, "image/png"));
    TaskProbe<QByteArray> read(lease()->imageBytes(at(kImagePath)));
    ASSERT_TRUE(runUntil([&] { return read.done(); }, std::chrono::seconds(120)));
    ASSERT_FALSE(read.failed()) << read.errorText().toStdString();
    EXPECT_EQ(read.value().size(), largest.size());

    // One byte more is announced; the body never comes, so only the head
    // can have failed the read.
    ScriptedResponse oversized = ScriptedResponse::text(200, "x", "image/png");
    oversized.contentLength = ContentMediaLease::kMaxImageBytes + 1;
    oversized.hold = ScriptedResponse::Hold::InBody;
    service.on("GET", kImagePath, oversized);
    TaskProbe<QByteArray> tooLarge(lease()->imageBytes(at(kImagePath)));
    ASSERT_TRUE(tooLarge.wait());
    EXPECT_EQ(tooLarge.errorText(), QStringLiteral("Bad state: media_unavailable"));
    service.releaseHeld();
}

TEST_F(ContentMediaLeaseTest, AForegroundReadFedEveryTenSecondsRunsToItsDeadline)
{
    // 13 one-byte chunks, sent 200 ms apart; the fake clock moves 10 s per chunk.
    service.on("GET", kImagePath, ScriptedResponse::dripped(QByteArray(13, 'p'), 1, std::chrono::milliseconds(200)));
    const auto media = lease();
    TaskProbe<ScopedImageRepresentation> read(media->imageRepresentation(at(kImagePath), [] { return true; }));
    int seen = 0;
    while (!read.done() && seen < 13) {
        ASSERT_TRUE(waitUntil([&] { return *api->chunks > seen || read.done(); }));
        seen = *api->chunks;
        advanceSeconds(10);
    }
    ASSERT_TRUE(read.wait());
    EXPECT_EQ(read.errorText(), QStringLiteral("TimeoutException after 0:02:00.000000: content_image_deadline"));
    EXPECT_EQ(seen, 12) << "no stall between chunks ten seconds apart";
}

TEST_F(ContentMediaLeaseTest, StallAndDeadlineLimits)
{
    struct Case {
        const char* name;
        bool foreground;
        double quietSeconds;
        QString error;
    };
    const Case cases[] = {
        {"foreground stalls after 15 s", true, 15,
         QStringLiteral("TimeoutException after 0:00:15.000000: content_image_stalled")},
        {"without predicate: no stall, 45 s deadline", false, 45,
         QStringLiteral("TimeoutException after 0:00:45.000000: content_image_deadline")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponse held = ScriptedResponse::text(200, QByteArray(64, 'p'), "image/png");
        held.hold = ScriptedResponse::Hold::InBody;
        held.holdAfterBytes = 8;
        service.on("GET", kImagePath, held);
        const int reached = service.holdsReached();
        const int closed = service.connectionsClosed();
        const auto media = lease();
        std::function<bool()> foreground;
        if (c.foreground) {
            foreground = [] { return true; };
        }
        TaskProbe<ScopedImageRepresentation> read(media->imageRepresentation(at(kImagePath), foreground));
        ASSERT_TRUE(waitUntil([&] { return service.holdsReached() > reached && *api->chunks > 0; }));
        advanceSeconds(c.quietSeconds - 0.001);
        EXPECT_FALSE(waitUntil([&] { return read.done(); }, std::chrono::milliseconds(50)));
        advanceSeconds(0.001);
        ASSERT_TRUE(read.wait());
        EXPECT_EQ(read.errorText(), c.error);
        EXPECT_TRUE(service.waitForConnectionsClosed(closed + 1)) << "the request is cancelled";
        service.releaseHeld();
        *api->chunks = 0;
    }
}

TEST_F(ContentMediaLeaseTest, ADrippedContentVideoMovesTheEstimateAndAChatVideoDoesNot)
{
    const QByteArray video(256 * 1024, 'v');
    for (const bool chat : {true, false}) {
        SCOPED_TRACE(chat ? "chat lease" : "content lease");
        const QString path = chat ? kChatPath : kVideoPath;
        ScriptedResponse dripped = ScriptedResponse::dripped(video, 16 * 1024, std::chrono::milliseconds(30));
        dripped.headers.set("Content-Type", "application/octet-stream");
        service.on("GET", path, dripped);
        const auto media = lease(chat);
        TaskProbe<ContentMediaLease::Response> open(media->open(at(path)));
        ASSERT_TRUE(open.wait());
        ASSERT_FALSE(open.failed()) << open.errorText().toStdString();
        const ContentMediaLease::Response response = open.value();
        ASSERT_TRUE(response->body);
        qint64 received = 0;
        // Each chunk arrives 100 ms later on the wall clock the probe reads.
        while (true) {
            advanceSeconds(0.1);
            TaskProbe<std::optional<QByteArray>> chunk(response->body->next());
            ASSERT_TRUE(chunk.wait());
            ASSERT_FALSE(chunk.failed()) << chunk.errorText().toStdString();
            if (!chunk.value()) {
                break;
            }
            received += chunk.value()->size();
        }
        EXPECT_EQ(received, video.size()) << "the probe forwards every byte";
        media->release(response);
        EXPECT_EQ(estimate.bitsPerSecond().has_value(), !chat);
    }
}

} // namespace
} // namespace vesk::test

namespace vesk::test {
namespace {

QByteArray manifest(const QString& original, const QString& hls, int schema = 1)
{
    return QStringLiteral(R"({"schema":%1,"original_url":"%2","hls_url":"%3"})")
        .arg(schema)
        .arg(original, hls)
        .toUtf8();
}

TEST_F(ContentMediaLeaseTest, TheManifestNamesThePlaybackSourceOrTheVideoItselfPlays)
{
    const QUrl video = at(kVideoPath);
    const QString hash = QString(64, u'a');
    const QString generation = QString(32, u'c');
    const QString source = u"?source="_qs + hash;
    const QString master = u"?rendition=master&generation="_qs + generation + u"&source="_qs + hash;
    const QUrl original = QUrl(video.toString() + source);
    const QUrl hls = QUrl(video.toString() + master);
    const QString otherPost = QStringLiteral(
        "/api/content-media/posts/11111111-d9cb-469f-a165-70867728950e/media/7c9e6679-7425-40de-944b-e07fc1f90ae7/video/");
    ScriptedResponse oversized = ScriptedResponse::json(200, QByteArray(70'000, ' ') + manifest(source, master));
    ScriptedResponse unannouncedOversized = oversized;
    unannouncedOversized.chunked = true;
    struct Case {
        const char* name;
        ScriptedResponse response;
        QUrl expected;
    };
    const Case cases[] = {
        {"both valid", ScriptedResponse::json(200, manifest(source, master)), hls},
        {"absolute URLs", ScriptedResponse::json(200, manifest(original.toString(), hls.toString())), hls},
        {"a second parameter on the original", ScriptedResponse::json(200, manifest(source + u"&rendition=full"_qs, master)), video},
        {"hls of another source", ScriptedResponse::json(200, manifest(source, u"?rendition=master&generation="_qs + generation + u"&source="_qs + QString(64, u'b'))), original},
        {"hls without generation", ScriptedResponse::json(200, manifest(source, u"?rendition=master&source="_qs + hash)), original},
        {"hls with a fourth parameter", ScriptedResponse::json(200, manifest(source, master + u"&v="_qs + QString(20, u'd'))), original},
        {"hls of another rendition", ScriptedResponse::json(200, manifest(source, u"?rendition=mobile_sd&generation="_qs + generation + u"&source="_qs + hash)), original},
        {"original of another post", ScriptedResponse::json(200, manifest(otherPost + source, master)), video},
        {"hls of another post", ScriptedResponse::json(200, manifest(source, otherPost + master)), original},
        {"a percent sign", ScriptedResponse::json(200, manifest(source + u"%61"_qs, master)), video},
        {"a foreign host", ScriptedResponse::json(200, manifest(u"https://elsewhere.example"_qs + kVideoPath + source, master)), video},
        {"another schema", ScriptedResponse::json(200, manifest(source, master, 2)), video},
        {"not JSON", ScriptedResponse::json(200, "{nope"), video},
        {"not an object", ScriptedResponse::json(200, "[1]"), video},
        {"not JSON content", ScriptedResponse::text(200, manifest(source, master)), video},
        {"refused", ScriptedResponse::json(404, R"({"detail":"no"})"), video},
        {"announced too large", oversized, video},
        {"received too large", unannouncedOversized, video},
        {"cut short", ScriptedResponse::wrongLength(manifest(source, master), 400), video},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = int(service.requests().size());
        service.on("GET", kVideoPath, c.response);
        TaskProbe<QUrl> lookup(lease()->playbackSource(video));
        ASSERT_TRUE(lookup.wait());
        ASSERT_FALSE(lookup.failed()) << lookup.errorText().toStdString();
        EXPECT_EQ(lookup.value().toString().toStdString(), c.expected.toString().toStdString());
        ASSERT_EQ(int(service.requests().size()), before + 1);
        EXPECT_EQ(service.requests().last().rawQuery, QByteArray("rendition=manifest"));
    }
}

TEST_F(ContentMediaLeaseTest, QueryUrisAndChatLeasesSendNoManifestRequest)
{
    const QUrl withQuery = QUrl(at(kVideoPath).toString() + u"?source=abc"_qs);
    TaskProbe<QUrl> queried(lease()->playbackSource(withQuery));
    ASSERT_TRUE(queried.wait());
    EXPECT_EQ(queried.value(), withQuery);
    TaskProbe<QUrl> chat(lease(true)->playbackSource(at(kVideoPath)));
    ASSERT_TRUE(chat.wait());
    EXPECT_EQ(chat.value(), at(kVideoPath));
    const QUrl image = at(kImagePath);
    TaskProbe<QUrl> notVideo(lease()->playbackSource(image));
    ASSERT_TRUE(notVideo.wait());
    EXPECT_EQ(notVideo.value(), image);
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(ContentMediaLeaseTest, ASlowManifestFallsBackToTheVideo)
{
    // 8 s without a chunk.
    ScriptedResponse quiet = ScriptedResponse::json(200, manifest(QStringLiteral("?source=abc"), QString()));
    quiet.hold = ScriptedResponse::Hold::InBody;
    quiet.holdAfterBytes = 4;
    service.on("GET", kVideoPath, quiet);
    TaskProbe<QUrl> stalled(lease()->playbackSource(at(kVideoPath)));
    ASSERT_TRUE(waitUntil([&] { return *api->chunks > 0; }));
    advanceSeconds(7.999);
    EXPECT_FALSE(waitUntil([&] { return stalled.done(); }, std::chrono::milliseconds(50)));
    advanceSeconds(0.001);
    ASSERT_TRUE(stalled.wait());
    ASSERT_FALSE(stalled.failed()) << stalled.errorText().toStdString();
    EXPECT_EQ(stalled.value(), at(kVideoPath));
    EXPECT_TRUE(service.waitForConnectionsClosed(1)) << "the request is cancelled";
    service.releaseHeld();

    // A chunk every 3 s: the 12 s limit cancels it.
    *api->chunks = 0;
    ScriptedResponse dripped =
        ScriptedResponse::dripped(QByteArray(40, ' ') + manifest(u"?source=abc"_qs, {}), 1, std::chrono::milliseconds(150));
    dripped.headers.set("Content-Type", "application/json");
    service.on("GET", kVideoPath, dripped);
    TaskProbe<QUrl> slow(lease()->playbackSource(at(kVideoPath)));
    int seen = 0;
    while (!slow.done()) {
        ASSERT_TRUE(waitUntil([&] { return *api->chunks > seen || slow.done(); }));
        seen = *api->chunks;
        advanceSeconds(3);
    }
    ASSERT_FALSE(slow.failed()) << slow.errorText().toStdString();
    EXPECT_EQ(slow.value(), at(kVideoPath));
    EXPECT_EQ(seen, 4);
}

TEST_F(ContentMediaLeaseTest, AManifestLookupWhoseAccountChangedFails)
{
    ScriptedResponse quiet = ScriptedResponse::json(200, manifest(QStringLiteral("?source=abc"), QString()));
    quiet.hold = ScriptedResponse::Hold::InBody;
    quiet.holdAfterBytes = 4;
    service.on("GET", kVideoPath, quiet);
    const auto media = lease();
    TaskProbe<QUrl> lookup(media->playbackSource(at(kVideoPath)));
    ASSERT_TRUE(waitUntil([&] { return *api->chunks > 0; }));
    media->close();
    ASSERT_TRUE(lookup.wait());
    EXPECT_EQ(lookup.errorText(), QStringLiteral("Bad state: media_account_changed"));
    service.releaseHeld();
}

} // namespace
} // namespace vesk::test
