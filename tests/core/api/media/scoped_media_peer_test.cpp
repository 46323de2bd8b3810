#include "core/api/account_bound_tolvane_api.h"
#include "core/api/media/content_media_response.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/timeout_error.h"
#include "core/util/clock.h"
#include "tests/core/api/upload/api_outcome.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::FakeService;
using test::ScriptedResponse;

const QString kVideo = QStringLiteral("/api/content-media/shorts/0f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b/video/");
const QString kImage = QStringLiteral(
    "/api/content-media/posts/0f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b/media/1f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b/image/");
const QString kBlob = QStringLiteral("/api/messages/attachments/a1/blob/");
const QString kValidator = QStringLiteral("\"vesk-image-") + QString(64, u'a') + u'"';

QUrl relative(const QString& path)
{
    return QUrl(path, QUrl::StrictMode);
}

// What a consumer read from a body: the bytes and how it ended.
struct BodyRead {
    QByteArray bytes;
    std::exception_ptr error;
    int chunks = 0;
};

QCoro::Task<BodyRead> readBody(std::shared_ptr<ContentMediaStream> body)
{
    BodyRead read;
    try {
        while (std::optional<QByteArray> chunk = co_await body->next()) {
            read.bytes += *chunk;
            ++read.chunks;
        }
    } catch (...) {
        read.error = std::current_exception();
    }
    co_return read;
}

class ScopedMediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.clock = &clock;
        options.timers = timers;
        api = TolvaneApi::create(options);
        api->setToken(QStringLiteral("t0ken"));
    }

    void useTwoOrigins()
    {
        ASSERT_TRUE(second.start()) << second.errorString().toStdString();
        api->routeController().installBackendRoutes(
            {VeskNetworkRoute(QStringLiteral("r1"), 0, QUrl(QStringLiteral("https://api.vesk.test/api")),
                              QUrl(QStringLiteral("wss://api.vesk.test/ws/events/"))),
             VeskNetworkRoute(QStringLiteral("r2"), 1, QUrl(QStringLiteral("https://api2.vesk.test/api")),
                              QUrl(QStringLiteral("wss://api2.vesk.test/ws/events/")))});
    }

    test::Pending<ContentMediaResponse> open(const QString& path, QString method = QStringLiteral("GET"),
                                             std::optional<QString> range = {},
                                             std::optional<QString> validator = {})
    {
        return test::startTask(api->openContentMedia(relative(path), [this] { return wanted; }, method,
                                                     [this](std::function<void()> cancel) { cancels.append(cancel); },
                                                     range, validator));
    }

    FakeClock clock;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    FakeService service;
    FakeService second{FakeService::Options{QStringLiteral("api2.vesk.test")}};
    std::shared_ptr<TolvaneApi> api;
    QList<std::function<void()>> cancels;
    bool wanted = true;
};

TEST_F(ScopedMediaTest, MethodAndRangeAreCheckedFirst)
{
    const std::vector<std::pair<std::optional<QString>, QString>> ranges{
        {QStringLiteral("bytes=1-2,5-6"), QStringLiteral("Invalid argument(s): media range")},
        {QStringLiteral("bytes=a-b"), QStringLiteral("Invalid argument(s): media range")},
        {QStringLiteral("bytes=-"), QStringLiteral("Invalid argument(s): media range")},
        {QStringLiteral("items=0-1"), QStringLiteral("Invalid argument(s): media range")},
    };
    for (const auto& [range, failure] : ranges) {
        SCOPED_TRACE(range->toStdString());
        EXPECT_EQ(test::failureText(test::finishTask(open(kVideo, QStringLiteral("GET"), range)).error()), failure);
    }
    EXPECT_EQ(test::failureText(test::finishTask(open(kVideo, QStringLiteral("POST"))).error()),
              QStringLiteral("Invalid argument(s): media method"));
    EXPECT_EQ(test::failureText(test::finishTask(open(QStringLiteral("/api/feed/"))).error()),
              QStringLiteral("FormatException: Untrusted content media route"));
    EXPECT_EQ(service.connectionsOpened(), 0);
    EXPECT_EQ(api->contentRequestCancelCount(), 0u);
}

TEST_F(ScopedMediaTest, RangeAndRevalidationHeaders)
{
    service.setFallback(ScriptedResponse::text(200, "img", "image/webp"));
    struct Row {
        QString path;
        std::optional<QString> range;
        std::optional<QString> validator;
        QByteArray cacheControl;
        QByteArray mediaCache;
        QByteArray ifNoneMatch;
    };
    const std::vector<Row> rows{
        {kVideo, QStringLiteral("bytes=100-"), {}, "no-store", "", ""},
        {kVideo, QStringLiteral("bytes=100-199"), {}, "no-store", "", ""},
        {kVideo, QStringLiteral("bytes=-500"), {}, "no-store", "", ""},
        {kImage, {}, kValidator, "no-cache", "revalidate", kValidator.toUtf8()},
        {kImage, {}, QStringLiteral("W/\"other\""), "no-cache", "revalidate", ""},
        {kImage, QStringLiteral("bytes=0-9"), kValidator, "no-store", "", ""},
        {kImage + QStringLiteral("?rendition=thumb_640"), {}, kValidator, "no-store", "", ""},
        {kVideo, {}, kValidator, "no-store", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.path + u' ' + row.range.value_or(QString()) + u' ' + row.validator.value_or(QString())).toStdString());
        const int before = int(service.requests().size());
        auto pending = open(row.path, QStringLiteral("GET"), row.range, row.validator);
        ASSERT_TRUE(test::finishTask(pending).succeeded()) << test::failureText(pending.error()).toStdString();
        ContentMediaResponse response = pending.value();
        ASSERT_TRUE(test::finishTask(test::startTask(readBody(response.body))).succeeded());
        ASSERT_EQ(service.requests().size(), before + 1);
        const test::RecordedRequest& request = service.requests().last();
        EXPECT_EQ(request.header("accept"), QByteArrayLiteral("*/*"));
        EXPECT_EQ(request.header("accept-encoding"), QByteArrayLiteral("identity"));
        EXPECT_EQ(request.header("authorization"), QByteArrayLiteral("Token t0ken"));
        EXPECT_EQ(request.header("cache-control"), row.cacheControl);
        EXPECT_EQ(request.header("x-vesk-media-cache"), row.mediaCache);
        EXPECT_EQ(request.header("if-none-match"), row.ifNoneMatch);
        EXPECT_EQ(request.header("range"), row.range.value_or(QString()).toUtf8());
        EXPECT_EQ(response.contentType, QStringLiteral("image/webp"));
        EXPECT_EQ(response.contentLength, 3);
    }
    EXPECT_EQ(api->contentRequestCancelCount(), 0u);
}

TEST_F(ScopedMediaTest, EntityTagOnlyForARevalidation)
{
    ScriptedResponse notModified = ScriptedResponse::text(304, "");
    notModified.headers.set("ETag", kValidator.toUtf8());
    service.setFallback(notModified);
    auto revalidated = test::finishTask(open(kImage, QStringLiteral("GET"), {}, kValidator));
    ASSERT_TRUE(revalidated.succeeded());
    EXPECT_EQ(revalidated.value().statusCode, 304);
    EXPECT_EQ(revalidated.value().etag, kValidator);
    auto plain = test::finishTask(open(kImage));
    ASSERT_TRUE(plain.succeeded());
    EXPECT_FALSE(plain.value().etag.has_value());
    revalidated.value().cancel();
    plain.value().cancel();
}

TEST_F(ScopedMediaTest, StreamsTheBodyAndEndsCleanly)
{
    QByteArray body(300'000, '\0');
    for (int i = 0; i < body.size(); ++i) {
        body[i] = char(i % 251);
    }
    ScriptedResponse partial = ScriptedResponse::text(206, body, "video/mp4");
    partial.headers.set("Content-Range", "bytes 0-299999/900000");
    service.setFallback(partial);
    auto pending = test::finishTask(open(kVideo, QStringLiteral("GET"), QStringLiteral("bytes=0-299999")));
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    ContentMediaResponse response = pending.value();
    EXPECT_EQ(response.statusCode, 206);
    EXPECT_EQ(response.contentLength, 300'000);
    EXPECT_EQ(response.contentRange, QStringLiteral("bytes 0-299999/900000"));
    EXPECT_EQ(cancels.size(), 1);
    const auto read = test::finishTask(test::startTask(readBody(response.body)));
    ASSERT_TRUE(read.succeeded());
    EXPECT_FALSE(read.value().error) << test::failureText(read.value().error).toStdString();
    EXPECT_EQ(read.value().bytes, body);
    EXPECT_EQ(api->contentRequestCancelCount(), 0u);
    // Cancelling after the end adds nothing; twice is harmless.
    response.cancel();
    response.cancel();
    const auto after = test::finishTask(test::startTask(response.body->next()));
    ASSERT_TRUE(after.succeeded());
    EXPECT_FALSE(after.value().has_value());
}

TEST_F(ScopedMediaTest, HeadCarriesNoBody)
{
    ScriptedResponse head = ScriptedResponse::text(200, "", "video/mp4");
    head.contentLength = 12345;
    service.setFallback(head);
    auto pending = test::finishTask(open(kVideo, QStringLiteral("HEAD")));
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    EXPECT_EQ(service.requests().last().method, QByteArrayLiteral("HEAD"));
    EXPECT_EQ(pending.value().contentLength, 12345);
    pending.value().cancel();
}

TEST_F(ScopedMediaTest, TokenChangeMidStreamEndsItAndTheServerSeesTheConnectionGo)
{
    ScriptedResponse held = ScriptedResponse::text(200, QByteArray(200'000, 'v'), "video/mp4");
    held.hold = ScriptedResponse::Hold::InBody;
    held.holdAfterBytes = 50'000;
    service.setFallback(held);
    auto pending = test::finishTask(open(kVideo));
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    std::shared_ptr<ContentMediaStream> body = pending.value().body;
    auto first = test::finishTask(test::startTask(body->next()));
    ASSERT_TRUE(first.succeeded());
    ASSERT_TRUE(first.value().has_value());
    ASSERT_TRUE(service.waitForHeld(1));
    // The consumer waits for more when the account changes.
    auto rest = test::startTask(readBody(body));
    api->setToken(QStringLiteral("other"));
    test::finishTask(rest);
    ASSERT_TRUE(rest.succeeded());
    EXPECT_EQ(test::failureText(rest.value().error), QStringLiteral("TolvaneApiException(0): media_cancelled"));
    EXPECT_TRUE(service.waitForConnectionsClosed(1));
    EXPECT_TRUE(service.connections().first().closedByPeer);
    EXPECT_EQ(api->contentRequestCancelCount(), 0u);
    service.releaseHeld();
}

TEST_F(ScopedMediaTest, CancelWhileOpeningFailsWithMediaCancelled)
{
    service.setFallback(ScriptedResponse::held(ScriptedResponse::text(200, "x")));
    auto pending = open(kVideo);
    ASSERT_TRUE(service.waitForHeld(1));
    ASSERT_EQ(cancels.size(), 1);
    cancels.first()();
    test::finishTask(pending);
    EXPECT_EQ(test::failureText(pending.error()), QStringLiteral("TolvaneApiException(0): media_cancelled"));
    EXPECT_TRUE(service.waitForConnectionsClosed(1));
    EXPECT_EQ(api->contentRequestCancelCount(), 0u);
    service.releaseHeld();
}

TEST_F(ScopedMediaTest, CallerThatNoLongerWantsItSendsNothing)
{
    wanted = false;
    EXPECT_EQ(test::failureText(test::finishTask(open(kVideo)).error()),
              QStringLiteral("TolvaneApiException(0): stale_auth_context"));
    EXPECT_EQ(service.connectionsOpened(), 0);
}

TEST_F(ScopedMediaTest, StallOfThirtySecondsEndsTheBody)
{
    ScriptedResponse slow = ScriptedResponse::text(200, QByteArray(100'000, 's'), "video/mp4");
    slow.hold = ScriptedResponse::Hold::InBody;
    slow.holdAfterBytes = 10'000;
    service.setFallback(slow);
    auto pending = test::finishTask(open(kVideo));
    ASSERT_TRUE(pending.succeeded());
    // Everything the server sent before it stalled, then one more read.
    std::shared_ptr<ContentMediaStream> body = pending.value().body;
    qint64 received = 0;
    while (received < 10'000) {
        const auto chunk = test::finishTask(test::startTask(body->next()));
        ASSERT_TRUE(chunk.succeeded() && chunk.value().has_value()) << test::failureText(chunk.error()).toStdString();
        received += chunk.value()->size();
    }
    auto stalled = test::startTask(body->next());
    clock.advance(29'000'000);
    EXPECT_FALSE(test::spinUntil([&] { return stalled.done(); }, std::chrono::milliseconds(200)));
    clock.advance(1'000'001);
    test::finishTask(stalled);
    EXPECT_EQ(received, 10'000);
    EXPECT_TRUE(test::failureText(stalled.error()).contains(QStringLiteral("Media body idle timeout")))
        << test::failureText(stalled.error()).toStdString();
    const auto after = test::finishTask(test::startTask(body->next()));
    ASSERT_TRUE(after.succeeded());
    EXPECT_FALSE(after.value().has_value());
    EXPECT_TRUE(service.waitForConnectionsClosed(1));
    EXPECT_EQ(api->contentRequestCancelCount(), 0u);
    service.releaseHeld();
}

TEST_F(ScopedMediaTest, ContentMediaEndAfterThirtyMinutesButChatBlobsDoNot)
{
    service.setFallback(ScriptedResponse::text(200, "abc", "video/mp4"));
    auto content = test::finishTask(open(kVideo));
    ASSERT_TRUE(content.succeeded());
    auto chat = test::finishTask(test::startTask(api->openChatMedia(relative(kBlob), [] { return true; })));
    ASSERT_TRUE(chat.succeeded()) << test::failureText(chat.error()).toStdString();
    clock.advance(1'800'000'001);
    const auto contentRead = test::finishTask(test::startTask(readBody(content.value().body)));
    EXPECT_EQ(test::failureText(contentRead.value().error), QStringLiteral("TolvaneApiException(0): media_cancelled"));
    const auto chatRead = test::finishTask(test::startTask(readBody(chat.value().body)));
    EXPECT_FALSE(chatRead.value().error);
    EXPECT_EQ(chatRead.value().bytes, QByteArrayLiteral("abc"));
}

TEST_F(ScopedMediaTest, ChatBlobsOnlyOnTheApiOriginWithoutEscapes)
{
    service.setFallback(ScriptedResponse::text(200, "blob"));
    const auto chat = [this](const QString& uri) {
        return test::failureText(
            test::finishTask(test::startTask(api->openChatMedia(QUrl(uri, QUrl::StrictMode), [] { return true; })))
                .error());
    };
    EXPECT_EQ(chat(QStringLiteral("https://api.vesk.test:443") + kBlob), QStringLiteral("no failure"));
    EXPECT_EQ(chat(QStringLiteral("https://api.vesk.test/api/messages/attachments/a%2F1/blob/")),
              QStringLiteral("FormatException: Untrusted chat media route"));
    EXPECT_EQ(chat(kBlob + QStringLiteral("?x=1")), QStringLiteral("FormatException: Untrusted chat media route"));
    EXPECT_EQ(chat(QStringLiteral("https://cdn.vesk.test") + kBlob),
              QStringLiteral("FormatException: Untrusted chat media route"));
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(ScopedMediaTest, A503OnTheFirstOriginFailsOverAtOnce)
{
    useTwoOrigins();
    service.setFallback(ScriptedResponse::text(503, "busy"));
    second.setFallback(ScriptedResponse::text(200, "from api2", "video/mp4"));
    auto pending = test::finishTask(open(kVideo));
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    EXPECT_EQ(pending.value().statusCode, 200);
    const auto read = test::finishTask(test::startTask(readBody(pending.value().body)));
    EXPECT_EQ(read.value().bytes, QByteArrayLiteral("from api2"));
    EXPECT_EQ(service.requests().size(), 1);
    ASSERT_EQ(second.requests().size(), 1);
    EXPECT_EQ(second.requests().first().path, kVideo);
    EXPECT_EQ(api->routeController().failureCount(QStringLiteral("r1")), 1);
    EXPECT_EQ(api->routeController().failureCount(QStringLiteral("r2")), 0);
    EXPECT_EQ(api->contentRequestCancelCount(), 0u);
}

TEST_F(ScopedMediaTest, A404OnTheFirstOriginIsReturnedAtOnce)
{
    useTwoOrigins();
    service.setFallback(ScriptedResponse::text(404, "gone"));
    auto pending = test::finishTask(open(kVideo));
    ASSERT_TRUE(pending.succeeded());
    EXPECT_EQ(pending.value().statusCode, 404);
    EXPECT_EQ(second.requests().size(), 0);
    EXPECT_EQ(api->routeController().failureCount(QStringLiteral("r1")), 0);
    pending.value().cancel();
}

TEST_F(ScopedMediaTest, AStalledFirstOriginFailsOverAfterFiveSeconds)
{
    useTwoOrigins();
    service.setFallback(ScriptedResponse::held(ScriptedResponse::text(200, "late")));
    second.setFallback(ScriptedResponse::text(200, "quick"));
    auto pending = open(kVideo);
    ASSERT_TRUE(service.waitForHeld(1));
    clock.advance(4'900'000);
    EXPECT_FALSE(test::spinUntil([&] { return pending.done(); }, std::chrono::milliseconds(200)));
    EXPECT_EQ(second.requests().size(), 0);
    clock.advance(100'001);
    test::finishTask(pending);
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    const auto read = test::finishTask(test::startTask(readBody(pending.value().body)));
    EXPECT_EQ(read.value().bytes, QByteArrayLiteral("quick"));
    // The stalled attempt was dropped with its connection.
    EXPECT_TRUE(service.waitForConnectionsClosed(1));
    EXPECT_EQ(api->routeController().failureCount(QStringLiteral("r1")), 1);
    service.releaseHeld();
}

TEST_F(ScopedMediaTest, ChatBlobsNeverFailOver)
{
    useTwoOrigins();
    service.setFallback(ScriptedResponse::text(503, "busy"));
    auto pending = test::finishTask(test::startTask(api->openChatMedia(relative(kBlob), [] { return true; })));
    ASSERT_TRUE(pending.succeeded());
    EXPECT_EQ(pending.value().statusCode, 503);
    EXPECT_EQ(second.requests().size(), 0);
    pending.value().cancel();
}

TEST_F(ScopedMediaTest, ViewClosedWhileOpeningCancelsTheResponse)
{
    bool current = true;
    auto view = api->boundToAccount([&current] { return current; });
    service.setFallback(ScriptedResponse::held(ScriptedResponse::text(200, "x")));
    auto pending = test::startTask(view->openContentMedia(relative(kVideo), [] { return true; }));
    ASSERT_TRUE(service.waitForHeld(1));
    view->close();
    service.releaseHeld();
    test::finishTask(pending);
    EXPECT_EQ(test::failureText(pending.error()), QStringLiteral("TolvaneApiException(0): stale_auth_context"));
    EXPECT_EQ(api->contentRequestCancelCount(), 0u);
    EXPECT_EQ(test::failureOf(view->openContentMedia(relative(kVideo), [] { return true; })),
              QStringLiteral("TolvaneApiException(0): stale_auth_context"));
    current = false;
    auto other = api->boundToAccount([&current] { return current; });
    EXPECT_EQ(test::failureOf(other->openChatMedia(relative(kBlob), [] { return true; })),
              QStringLiteral("TolvaneApiException(0): stale_auth_context"));
    EXPECT_EQ(service.requests().size(), 1);
}

} // namespace
} // namespace vesk
