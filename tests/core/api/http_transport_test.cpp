#include "core/api/http/http_body_source.h"
#include "core/api/http/http_errors.h"
#include "core/api/http/http_overrides.h"
#include "core/api/http/qt_http_client.h"
#include "core/util/async/cancellation_token.h"
#include "core/util/async/timeout_error.h"
#include "tests/core/api/raw_http_peer.h"
#include "tests/core/api/upload/api_outcome.h"
#include "tests/support/network_isolation.h"

#include <QNetworkProxy>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace vesk {
namespace {

using test::RawAnswer;
using test::RawHttpPeer;
using test::RawRequest;

// What a caller got from one exchange.
struct Fetched {
    int status = 0;
    std::optional<qint64> contentLength;
    QByteArray body;
    qint64 bytesSent = 0;
    qsizetype largestChunk = 0;
};

struct Call {
    QByteArray method = "GET";
    QString url;
    QList<QPair<QByteArray, QByteArray>> headers{};
    std::shared_ptr<HttpBodySource> body{};
};

QCoro::Task<Fetched> fetch(std::shared_ptr<HttpClient> client, Call call)
{
    std::shared_ptr<HttpRequest> request = co_await client->open(call.method, QUrl(call.url));
    for (const auto& [name, value] : call.headers) {
        request->headers().set(name, value);
    }
    if (call.body) {
        request->setBody(call.body);
    }
    std::shared_ptr<HttpResponse> response = co_await request->send();
    Fetched fetched;
    fetched.status = response->statusCode();
    fetched.contentLength = response->contentLength();
    while (std::optional<QByteArray> chunk = co_await response->next(std::nullopt)) {
        fetched.body += *chunk;
        fetched.largestChunk = std::max(fetched.largestChunk, chunk->size());
    }
    fetched.bytesSent = request->bytesSent();
    co_return fetched;
}

// A body source that ends early or fails, as a vanished file would.
class ShortBodySource final : public HttpBodySource {
public:
    ShortBodySource(qint64 declared, qint64 available) : m_declared(declared), m_available(available) {}
    [[nodiscard]] qint64 size() const override { return m_declared; }
    qint64 read(char* data, qint64 max) override
    {
        const qint64 count = std::min(max, m_available - m_position);
        std::fill_n(data, std::max<qint64>(count, 0), 'x');
        m_position += std::max<qint64>(count, 0);
        return std::max<qint64>(count, 0);
    }
    bool rewind() override { return false; }

private:
    qint64 m_declared;
    qint64 m_available;
    qint64 m_position = 0;
};

class HttpTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        QString error;
        ASSERT_TRUE(peer.start(&error)) << error.toStdString();
    }

    [[nodiscard]] QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(peer.port()).arg(QString::fromLatin1(path));
    }

    test::Pending<Fetched> run(Call call)
    {
        return test::finishTask(test::startTask(fetch(client, std::move(call))), std::chrono::seconds(20));
    }

    RawHttpPeer peer;
    std::shared_ptr<QtHttpClient> client = std::make_shared<QtHttpClient>(HttpClientOptions{});
};

TEST_F(HttpTransportTest, SendsExactlyTheCallersFieldsPlusHostAndTheBodyLength)
{
    struct Row {
        const char* name;
        Call call;
        QList<QByteArray> lines; // request line, then every field line in order
        QByteArray body;
    };
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(peer.port());
    const std::vector<Row> rows{
        {"get", {"GET", url("/p/a%20b/?q=1&r=%C3%A9"), {{"accept", "a/b"}, {"X-One", "1"}}},
         {"GET /p/a%20b/?q=1&r=%C3%A9 HTTP/1.1", host, "accept: a/b", "X-One: 1"}, ""},
        {"get of the bare origin", {"GET", url("")}, {"GET / HTTP/1.1", host}, ""},
        {"post with a body", {"POST", url("/u/"), {{"content-type", "text/plain"}}, std::make_shared<BytesBodySource>("hello")},
         {"POST /u/ HTTP/1.1", host, "content-type: text/plain", "Content-Length: 5"}, "hello"},
        {"post without a body", {"POST", url("/u/")}, {"POST /u/ HTTP/1.1", host, "Content-Length: 0"}, ""},
        {"delete without a body", {"DELETE", url("/d/")}, {"DELETE /d/ HTTP/1.1", host}, ""},
        {"framing fields of the caller are not repeated",
         {"PUT", url("/u/"), {{"Host", "evil.example"}, {"Content-Length", "99"}, {"Transfer-Encoding", "chunked"}},
          std::make_shared<BytesBodySource>("ab")},
         {"PUT /u/ HTTP/1.1", host, "Content-Length: 2"}, "ab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype before = peer.requests().size();
        const auto pending = run(row.call);
        ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
        EXPECT_EQ(pending.value().status, 204);
        ASSERT_EQ(peer.requests().size(), before + 1);
        const RawRequest& request = peer.requests().last();
        QList<QByteArray> lines{request.requestLine};
        lines += request.fieldLines;
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(request.body, row.body);
        EXPECT_EQ(pending.value().bytesSent, row.body.size());
    }
}

TEST_F(HttpTransportTest, ReadsEveryBodyFramingAndRejectsBrokenAnswers)
{
    struct Row {
        const char* name;
        QByteArray method;
        QByteArray answer;
        RawAnswer::After after;
        int status;
        QByteArray body;
        std::optional<qint64> contentLength;
        QString failure; // part of the failure text; empty for success
    };
    const QByteArray big(300 * 1024, 'z');
    const std::vector<Row> rows{
        {"content length", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", RawAnswer::After::Keep, 200, "hello", 5, {}},
        {"large content length", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 307200\r\n\r\n" + big, RawAnswer::After::Keep, 200, big, 307200, {}},
        {"chunked", "GET", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
         RawAnswer::After::Keep, 200, "hello world", std::nullopt, {}},
        {"chunked with extensions, upper-case size and trailers", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA;x=y\r\n0123456789\r\n0\r\nX-Trailer: 1\r\n\r\n",
         RawAnswer::After::Keep, 200, "0123456789", std::nullopt, {}},
        {"chunked wins over a length", "GET",
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
         RawAnswer::After::Keep, 200, "ok", std::nullopt, {}},
        {"body until close", "GET", "HTTP/1.1 200 OK\r\n\r\nuntil the end", RawAnswer::After::Close, 200, "until the end", std::nullopt, {}},
        {"no content", "GET", "HTTP/1.1 204 No Content\r\n\r\n", RawAnswer::After::Keep, 204, "", std::nullopt, {}},
        {"interim answer first", "GET", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
         RawAnswer::After::Keep, 201, "ok", 2, {}},
        {"head has no body despite its length", "HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n",
         RawAnswer::After::Keep, 200, "", 10, {}},
        {"error status with a body", "GET", "HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\nbusy", RawAnswer::After::Keep, 503, "busy", 4, {}},
        {"redirect is not followed", "GET", "HTTP/1.1 302 Found\r\nLocation: /elsewhere/\r\nContent-Length: 0\r\n\r\n",
         RawAnswer::After::Keep, 302, "", 0, {}},
        {"bare LF line ends", "GET", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", RawAnswer::After::Keep, 200, "ok", 2, {}},
        {"truncated length body", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", RawAnswer::After::Close, 0, "", {},
         QStringLiteral("Connection closed while receiving data")},
        {"truncated chunked body", "GET", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", RawAnswer::After::Close,
         0, "", {}, QStringLiteral("Connection closed while receiving data")},
        {"closed before any byte", "GET", "", RawAnswer::After::Close, 0, "", {},
         QStringLiteral("Connection closed before full header was received")},
        {"closed inside the head", "GET", "HTTP/1.1 200 OK\r\nContent-Le", RawAnswer::After::Close, 0, "", {},
         QStringLiteral("Connection closed before full header was received")},
        {"oversized header block", "GET", "HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n",
         RawAnswer::After::Keep, 0, "", {}, QStringLiteral("Response header block is too large")},
        {"many small fields over the cap", "GET",
         "HTTP/1.1 200 OK\r\n" + QByteArray("X-F: 0123456789\r\n").repeated(5000) + "\r\n", RawAnswer::After::Keep, 0, "", {},
         QStringLiteral("Response header block is too large")},
        {"malformed status line", "GET", "HTTP/1.1 abc\r\n\r\n", RawAnswer::After::Keep, 0, "", {}, QStringLiteral("Invalid HTTP status")},
        {"not HTTP at all", "GET", "SSH-2.0-OpenSSH\r\n\r\n", RawAnswer::After::Keep, 0, "", {}, QStringLiteral("Invalid HTTP status")},
        {"bad chunk size", "GET", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", RawAnswer::After::Keep, 0, "", {},
         QStringLiteral("Invalid chunk size")},
        {"missing CRLF after a chunk", "GET", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokXX\r\n",
         RawAnswer::After::Keep, 0, "", {}, QStringLiteral("Missing CRLF after chunk data")},
        {"conflicting lengths", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
         RawAnswer::After::Keep, 0, "", {}, QStringLiteral("Invalid Content-Length")},
        {"negative length", "GET", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", RawAnswer::After::Keep, 0, "", {},
         QStringLiteral("Invalid Content-Length")},
        {"header line without a colon", "GET", "HTTP/1.1 200 OK\r\nbroken\r\n\r\n", RawAnswer::After::Keep, 0, "", {},
         QStringLiteral("Invalid HTTP header line")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh client each time, so no row sees another's connection.
        client = std::make_shared<QtHttpClient>(HttpClientOptions{});
        peer.setScript([&row](const RawRequest&) { return RawAnswer{row.answer, row.after}; });
        const auto pending = run(Call{row.method, url("/x/")});
        if (row.failure.isEmpty()) {
            ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
            EXPECT_EQ(pending.value().status, row.status);
            EXPECT_EQ(pending.value().body.size(), row.body.size());
            EXPECT_TRUE(pending.value().body == row.body);
            EXPECT_EQ(pending.value().contentLength, row.contentLength);
        } else {
            ASSERT_FALSE(pending.succeeded());
            EXPECT_TRUE(test::failureText(pending.error()).contains(row.failure))
                << test::failureText(pending.error()).toStdString();
            EXPECT_THROW(std::rethrow_exception(pending.error()), HttpProtocolError);
        }
    }
}

TEST_F(HttpTransportTest, KeepsAConnectionOnlyWhenTheAnswerAllowsIt)
{
    struct Row {
        const char* name;
        QByteArray answer;
        RawAnswer::After after;
        int connections; // for two requests one after the other
    };
    const std::vector<Row> rows{
        {"length framed", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", RawAnswer::After::Keep, 1},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", RawAnswer::After::Keep, 1},
        {"connection close", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok", RawAnswer::After::Keep, 2},
        {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", RawAnswer::After::Keep, 2},
        {"until close", "HTTP/1.1 200 OK\r\n\r\nok", RawAnswer::After::Close, 2},
        {"length beside chunked", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
         RawAnswer::After::Keep, 2},
        {"bytes after the answer", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokJUNK", RawAnswer::After::Keep, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        client = std::make_shared<QtHttpClient>(HttpClientOptions{});
        const int before = peer.connectionsAccepted();
        peer.setScript([&row](const RawRequest&) { return RawAnswer{row.answer, row.after}; });
        for (int i = 0; i < 2; ++i) {
            const auto pending = run(Call{"GET", url("/k/")});
            ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
            EXPECT_EQ(pending.value().body, "ok");
        }
        EXPECT_EQ(peer.connectionsAccepted() - before, row.connections);
        EXPECT_EQ(client->idleConnectionCount(), row.connections == 1 ? 1 : 0);
    }
}

TEST_F(HttpTransportTest, AKeptConnectionThePeerDroppedIsRetriedOnceOnAFreshOne)
{
    // The second request arrives on the kept connection, which the peer ends
    // without answering, as a server does whose keep-alive just ran out.
    peer.setScript([](const RawRequest& request) {
        if (request.connection == 1 && request.requestLine.startsWith("POST")) {
            return RawAnswer{QByteArray(), RawAnswer::After::Close};
        }
        return RawAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"};
    });
    ASSERT_TRUE(run(Call{"GET", url("/a/")}).succeeded());
    const auto second = run(Call{"POST", url("/b/"), {}, std::make_shared<BytesBodySource>("body")});
    ASSERT_TRUE(second.succeeded()) << test::failureText(second.error()).toStdString();
    EXPECT_EQ(peer.connectionsAccepted(), 2);
    ASSERT_EQ(peer.requests().size(), 3);
    EXPECT_EQ(peer.requests().at(2).connection, 2);
    EXPECT_EQ(peer.requests().at(2).body, "body");

    // A body that cannot be sent again is not retried.
    ASSERT_TRUE(run(Call{"GET", url("/c/")}).succeeded());
    peer.setScript([](const RawRequest& request) {
        if (request.requestLine.startsWith("POST")) {
            return RawAnswer{QByteArray(), RawAnswer::After::Close};
        }
        return RawAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"};
    });
    const auto once = run(Call{"POST", url("/d/"), {}, std::make_shared<ShortBodySource>(4, 4)});
    ASSERT_FALSE(once.succeeded());
    EXPECT_TRUE(test::failureText(once.error()).contains(QStringLiteral("Connection closed before full header")));
}

TEST_F(HttpTransportTest, StreamsALargeUploadAndFailsABodyShorterThanItsLength)
{
    QByteArray payload(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<char>(i * 31 % 251);
    }
    peer.setScript([](const RawRequest& request) {
        return RawAnswer{"HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(request.body.size()) + "\r\n\r\n"
                         + QByteArray(request.body.size(), '.')};
    });
    const auto sent = run(Call{"POST", url("/up/"), {}, std::make_shared<BytesBodySource>(payload)});
    ASSERT_TRUE(sent.succeeded()) << test::failureText(sent.error()).toStdString();
    EXPECT_EQ(sent.value().bytesSent, payload.size());
    EXPECT_TRUE(peer.requests().last().body == payload);

    const auto shorter = run(Call{"POST", url("/up/"), {}, std::make_shared<ShortBodySource>(100, 40)});
    ASSERT_FALSE(shorter.succeeded());
    EXPECT_TRUE(test::failureText(shorter.error()).contains(QStringLiteral("Request body ended before its declared length")));
}

// An endless body that counts what was taken from it.
class CountingBodySource final : public HttpBodySource {
public:
    explicit CountingBodySource(qint64 size) : m_size(size) {}
    [[nodiscard]] qint64 size() const override { return m_size; }
    qint64 read(char* data, qint64 max) override
    {
        const qint64 count = std::min(max, m_size - taken);
        std::fill_n(data, count, 'u');
        taken += count;
        return count;
    }
    bool rewind() override { return false; }

    qint64 taken = 0;

private:
    qint64 m_size;
};

TEST(HttpTransportUploadTest, APeerThatStopsReadingHoldsTheBodySourceBack)
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    constexpr qint64 kBody = 256LL * 1024 * 1024;
    struct Row {
        const char* name;
        QString tlsHost;
        QString url;
    };
    const std::vector<Row> rows{
        {"plain", QString(), QStringLiteral("http://127.0.0.1:%1/up/")},
        {"TLS", QStringLiteral("api.vesk.test"), QStringLiteral("https://api.vesk.test/up/")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RawHttpPeer peer(row.tlsHost);
        QString error;
        ASSERT_TRUE(peer.start(&error)) << error.toStdString();
        peer.setStalled(true);
        auto client = std::make_shared<QtHttpClient>(HttpClientOptions{});
        auto source = std::make_shared<CountingBodySource>(kBody);
        const QString url = row.tlsHost.isEmpty() ? row.url.arg(peer.port()) : row.url;
        auto pending = test::startTask(fetch(client, Call{"POST", url, {}, source}));
        // Long enough for the kernel's buffers to fill and the sender to wait.
        test::waitUntil([] { return false; }, std::chrono::milliseconds(700));
        EXPECT_FALSE(pending.done());
        EXPECT_GT(source->taken, 0);
        // The kernel holds a few MiB at most; a sender that buffers in user
        // space reads the whole source at once.
        EXPECT_LT(source->taken, 32LL * 1024 * 1024);
        client->close(true);
        test::finishTask(pending, std::chrono::seconds(5));
        EXPECT_FALSE(pending.succeeded());
    }
}

// The peer sends a head and the first bytes of a long body, then holds.
class HeldBodyTest : public HttpTransportTest {
protected:
    void SetUp() override
    {
        HttpTransportTest::SetUp();
        peer.setScript([](const RawRequest&) {
            return RawAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\nfirst"};
        });
    }

    std::shared_ptr<HttpResponse> openHeld()
    {
        auto opening = test::finishTask(test::startTask([](std::shared_ptr<HttpClient> c, QString u)
                                                            -> QCoro::Task<std::shared_ptr<HttpResponse>> {
            std::shared_ptr<HttpRequest> request = co_await c->open("GET", QUrl(u));
            co_return co_await request->send();
        }(client, url("/held/"))));
        EXPECT_TRUE(opening.succeeded()) << test::failureText(opening.error()).toStdString();
        return opening.succeeded() ? opening.value() : nullptr;
    }

    static test::Pending<std::optional<QByteArray>> nextOf(const std::shared_ptr<HttpResponse>& response,
                                                           std::optional<qint64> idle = std::nullopt)
    {
        return test::startTask(response->next(idle));
    }
};

TEST_F(HeldBodyTest, AbortCancelOrIdleLimitMidBodyEndTheReadAndCloseTheConnection)
{
    enum class Stop { Abort, Cancel, Drop, IdleLimit };
    struct Row {
        const char* name;
        Stop stop;
    };
    const std::vector<Row> rows{{"abort", Stop::Abort}, {"cancel", Stop::Cancel}, {"drop", Stop::Drop}, {"idle limit", Stop::IdleLimit}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        client = std::make_shared<QtHttpClient>(HttpClientOptions{});
        const int closedBefore = peer.connectionsClosedByClient();
        std::shared_ptr<HttpResponse> response = openHeld();
        ASSERT_TRUE(response);
        EXPECT_EQ(response->contentLength(), 1000000);
        const auto first = test::finishTask(nextOf(response));
        ASSERT_TRUE(first.succeeded());
        EXPECT_EQ(first.value(), QByteArray("first"));

        auto waiting = nextOf(response, row.stop == Stop::IdleLimit ? std::optional<qint64>(150'000) : std::nullopt);
        EXPECT_FALSE(waiting.done());
        switch (row.stop) {
        case Stop::Abort:
            response->abort(std::make_exception_ptr(CancelledError(QStringLiteral("stop"))));
            break;
        case Stop::Cancel:
            response->cancel();
            break;
        case Stop::Drop:
            response.reset();
            break;
        case Stop::IdleLimit:
            break;
        }
        if (row.stop != Stop::Drop) {
            test::finishTask(waiting, std::chrono::seconds(5));
            ASSERT_FALSE(waiting.succeeded());
            if (row.stop == Stop::IdleLimit) {
                EXPECT_THROW(std::rethrow_exception(waiting.error()), TimeoutError);
            } else {
                EXPECT_THROW(std::rethrow_exception(waiting.error()), CancelledError);
            }
        }
        EXPECT_TRUE(test::waitUntil([&] { return peer.connectionsClosedByClient() == closedBefore + 1; }));
        EXPECT_EQ(client->idleConnectionCount(), 0);
    }
}

// Bytes whose order shows: a chunk lost, doubled or swapped on the way
// between threads changes the body.
QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = char((i * 131 + i / 4093) & 0xff);
    }
    return bytes;
}

// A long body is read off the caller's thread; it must still come whole, in
// chunks of at most 256 KiB, and its connection (TLS too) must come back
// for the next request exactly when the answer allows it.
TEST(HttpTransportLongBodyTest, ComesWholeInBoundedChunksAndKeepsItsConnectionOnlyWhenAllowed)
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    struct Row {
        const char* name;
        QString tlsHost;
        QByteArray extraField;
        qsizetype sent;   // body bytes the peer sends of the 3 MiB it announces
        QByteArray after; // bytes after the body
        RawAnswer::After then;
        int connections;  // for two requests one after the other
        QString failure;
    };
    constexpr qsizetype kLength = 3 * 1024 * 1024;
    const QString tls = QStringLiteral("api.vesk.test");
    const std::vector<Row> rows{
        {"plain, kept", {}, {}, kLength, {}, RawAnswer::After::Keep, 1, {}},
        {"TLS, kept", tls, {}, kLength, {}, RawAnswer::After::Keep, 1, {}},
        {"connection close", {}, "Connection: close\r\n", kLength, {}, RawAnswer::After::Keep, 2, {}},
        {"bytes after the body", {}, {}, kLength, "JUNK", RawAnswer::After::Keep, 2, {}},
        {"plain, cut short", {}, {}, kLength / 3, {}, RawAnswer::After::Close, 0,
         QStringLiteral("Connection closed while receiving data")},
        {"TLS, cut short", tls, {}, kLength / 3, {}, RawAnswer::After::Close, 0,
         QStringLiteral("Connection closed while receiving data")},
    };
    const QByteArray body = patterned(kLength);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RawHttpPeer peer(row.tlsHost);
        QString error;
        ASSERT_TRUE(peer.start(&error)) << error.toStdString();
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kLength) + "\r\n"
            + row.extraField + "\r\n" + body.first(row.sent) + row.after;
        peer.setScript([&](const RawRequest&) { return RawAnswer{answer, row.then}; });
        const QString url = row.tlsHost.isEmpty() ? QStringLiteral("http://127.0.0.1:%1/long/").arg(peer.port())
                                                  : QStringLiteral("https://%1/long/").arg(row.tlsHost);
        auto client = std::make_shared<QtHttpClient>(HttpClientOptions{});
        for (int i = 0; i < (row.failure.isEmpty() ? 2 : 1); ++i) {
            const auto pending =
                test::finishTask(test::startTask(fetch(client, Call{"GET", url})), std::chrono::seconds(20));
            if (!row.failure.isEmpty()) {
                ASSERT_FALSE(pending.succeeded());
                EXPECT_TRUE(test::failureText(pending.error()).contains(row.failure))
                    << test::failureText(pending.error()).toStdString();
                EXPECT_THROW(std::rethrow_exception(pending.error()), HttpProtocolError);
                break;
            }
            ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
            EXPECT_EQ(pending.value().body.size(), kLength);
            EXPECT_TRUE(pending.value().body == body);
            EXPECT_LE(pending.value().largestChunk, 256 * 1024);
        }
        if (row.failure.isEmpty()) {
            EXPECT_EQ(peer.requests().size(), 2);
            EXPECT_EQ(peer.connectionsAccepted(), row.connections);
            EXPECT_EQ(client->idleConnectionCount(), row.connections == 1 ? 1 : 0);
        } else {
            EXPECT_EQ(client->idleConnectionCount(), 0);
        }
    }
}

TEST_F(HttpTransportTest, APlainRequestThroughAnHttpProxyNamesTheWholeUrl)
{
    class ToPeer final : public HttpOverrides {
    public:
        explicit ToPeer(quint16 port) : m_port(port) {}
        [[nodiscard]] QNetworkProxy proxyFor(const QUrl&) const override
        {
            return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_port);
        }

    private:
        quint16 m_port;
    };
    HttpOverrides::setCurrent(std::make_shared<ToPeer>(peer.port()));
    const auto pending = run(Call{"GET", QStringLiteral("http://media.vesk.test/a/b?c=d#frag"), {{"accept", "*/*"}}});
    HttpOverrides::setCurrent(nullptr);
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    ASSERT_EQ(peer.requests().size(), 1);
    EXPECT_EQ(peer.requests().first().requestLine, "GET http://media.vesk.test/a/b?c=d HTTP/1.1");
    EXPECT_EQ(peer.requests().first().fieldLines, (QList<QByteArray>{"Host: media.vesk.test", "accept: */*"}));
}

TEST(HttpTransportTlsTest, TrustsTheConfiguredCaAndChecksTheName)
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    struct Row {
        const char* name;
        QString listenHost;
        QString certificateHost;
        QString url;
        QString failure;
    };
    const std::vector<Row> rows{
        {"the host's own certificate", QStringLiteral("api.vesk.test"), QStringLiteral("api.vesk.test"),
         QStringLiteral("https://api.vesk.test/api/x/"), {}},
        {"another host's certificate", QStringLiteral("api.vesk.test"), QStringLiteral("media.vesk.test"),
         QStringLiteral("https://api.vesk.test/api/x/"), QStringLiteral("HandshakeException")},
        {"plain HTTP spoken to a TLS port", QStringLiteral("cdn.vesk.test"), QStringLiteral("cdn.vesk.test"),
         QStringLiteral("http://cdn.vesk.test:443/x/"), QStringLiteral("HttpException")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RawHttpPeer peer(row.listenHost, row.certificateHost);
        QString error;
        ASSERT_TRUE(peer.start(&error)) << error.toStdString();
        peer.setScript([](const RawRequest&) { return RawAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}; });
        auto client = std::make_shared<QtHttpClient>(HttpClientOptions{});
        const auto pending = test::finishTask(test::startTask(fetch(client, Call{"GET", row.url})), std::chrono::seconds(20));
        if (row.failure.isEmpty()) {
            ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
            EXPECT_EQ(pending.value().body, "ok");
            // The kept TLS connection carries the next request too.
            const auto again = test::finishTask(test::startTask(fetch(client, Call{"GET", row.url})));
            ASSERT_TRUE(again.succeeded()) << test::failureText(again.error()).toStdString();
            EXPECT_EQ(peer.requests().size(), 2);
            EXPECT_EQ(peer.connectionsAccepted(), 1);
        } else {
            ASSERT_FALSE(pending.succeeded());
            EXPECT_TRUE(test::failureText(pending.error()).contains(row.failure))
                << test::failureText(pending.error()).toStdString();
            EXPECT_TRUE(peer.requests().isEmpty());
        }
    }
}

TEST(HttpTransportTlsTest, AHandshakeThatNeverEndsHitsTheConnectTimeout)
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    // Plain TCP that never speaks TLS back.
    RawHttpPeer silent;
    QString error;
    ASSERT_TRUE(silent.start(&error)) << error.toStdString();
    HttpClientOptions options;
    options.connectTimeoutMicros = 300'000;
    auto client = std::make_shared<QtHttpClient>(options);
    const auto pending = test::finishTask(
        test::startTask(fetch(client, Call{"GET", QStringLiteral("https://127.0.0.1:%1/").arg(silent.port())})),
        std::chrono::seconds(10));
    ASSERT_FALSE(pending.succeeded());
    EXPECT_THROW(std::rethrow_exception(pending.error()), TimeoutError);
}

} // namespace
} // namespace vesk
