#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"
#include "tests/support_selftest/network_client.h"

#include <QSslSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

class FakeServiceMisbehaviourTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    }

    ClientResult get(const QString& path) { return fetch(manager, clientRequest(service.url(path))); }

    FakeService service;
    QNetworkAccessManager manager;
};

const QByteArray kBody = QByteArray(4000, 'x') + QByteArray(4000, 'y');

struct CutCase {
    const char* name;
    ScriptedResponse::Cut cut;
};

class CutMidBodyTest : public FakeServiceMisbehaviourTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutMidBodyTest, ClientGetsThePartialBodyThenAnError)
{
    service.on("GET", QStringLiteral("/cut"), ScriptedResponse::cutMidBody(kBody, 4000, GetParam().cut));
    const ClientResult result = get(QStringLiteral("/cut"));
    ASSERT_TRUE(result.finished);
    EXPECT_NE(result.error, QNetworkReply::NoError);
    EXPECT_EQ(result.status, 200);
    // Never more than was sent, and never the full body.
    EXPECT_LE(result.body.size(), 4000);
    EXPECT_TRUE(kBody.startsWith(result.body));
    ASSERT_TRUE(service.waitForConnectionsClosed(1));
    EXPECT_FALSE(service.connections().first().closedByPeer);
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutMidBodyTest,
                         ::testing::Values(CutCase{"Close", ScriptedResponse::Cut::Close},
                                           CutCase{"Reset", ScriptedResponse::Cut::Reset}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeServiceMisbehaviourTest, ResetAfterDrainedBytesDeliversThem)
{
    // With a dripped head start the client has read the first bytes before the RST.
    ScriptedResponse response = ScriptedResponse::cutMidBody(kBody, 4000, ScriptedResponse::Cut::Reset);
    response.dripBytes = 1000;
    response.dripInterval = 10ms;
    service.on("GET", QStringLiteral("/cut"), response);
    std::unique_ptr<QNetworkReply> reply(manager.get(clientRequest(service.url(QStringLiteral("/cut")))));
    QByteArray body;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] { body += reply->readAll(); });
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
    EXPECT_GE(body.size(), 1000);
    EXPECT_LE(body.size(), 4000);
}

TEST_F(FakeServiceMisbehaviourTest, LongerDeclaredLengthEndsInAnError)
{
    service.on("GET", QStringLiteral("/short"), ScriptedResponse::wrongLength("0123456789", 100));
    const ClientResult result = get(QStringLiteral("/short"));
    ASSERT_TRUE(result.finished);
    EXPECT_NE(result.error, QNetworkReply::NoError);
    EXPECT_LE(result.body.size(), 10);
}

TEST_F(FakeServiceMisbehaviourTest, ShorterDeclaredLengthTruncatesTheBody)
{
    service.on("GET", QStringLiteral("/long"), ScriptedResponse::wrongLength("0123456789", 4));
    const ClientResult result = get(QStringLiteral("/long"));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.error, QNetworkReply::NoError);
    EXPECT_EQ(result.body, "0123");
}

TEST_F(FakeServiceMisbehaviourTest, HeldAnswerWaitsForRelease)
{
    service.on("GET", QStringLiteral("/held"), ScriptedResponse::held(ScriptedResponse::text(200, "late")));
    std::unique_ptr<QNetworkReply> reply(manager.get(clientRequest(service.url(QStringLiteral("/held")))));
    ASSERT_TRUE(service.waitForHeld(1));
    QTest::qWait(200);
    EXPECT_FALSE(reply->isFinished());
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
    service.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->readAll(), "late");
    EXPECT_EQ(service.heldCount(), 0);
}

TEST_F(FakeServiceMisbehaviourTest, HoldInBodyStallsAfterTheFirstBytes)
{
    ScriptedResponse response = ScriptedResponse::text(200, "headtail");
    response.hold = ScriptedResponse::Hold::InBody;
    response.holdAfterBytes = 4;
    service.on("GET", QStringLiteral("/stall"), response);
    std::unique_ptr<QNetworkReply> reply(manager.get(clientRequest(service.url(QStringLiteral("/stall")))));
    QByteArray body;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] { body += reply->readAll(); });
    ASSERT_TRUE(waitUntil([&] { return body == "head"; }));
    EXPECT_FALSE(reply->isFinished());
    service.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    body += reply->readAll();
    EXPECT_EQ(body, "headtail");
}

TEST_F(FakeServiceMisbehaviourTest, DripArrivesInPieces)
{
    const QByteArray body = QByteArray("0123456789").repeated(6);
    service.on("GET", QStringLiteral("/drip"), ScriptedResponse::dripped(body, 10, 30ms));
    std::unique_ptr<QNetworkReply> reply(manager.get(clientRequest(service.url(QStringLiteral("/drip")))));
    QList<QByteArray> pieces;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] { pieces.append(reply->readAll()); });
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(pieces.join(), body);
    EXPECT_GE(pieces.size(), 2);
}

TEST_F(FakeServiceMisbehaviourTest, ChunkedAnswerIsDecodedByTheClient)
{
    ScriptedResponse response = ScriptedResponse::dripped("chunked body", 5, 5ms);
    response.chunked = true;
    service.on("GET", QStringLiteral("/chunked"), response);
    const ClientResult result = get(QStringLiteral("/chunked"));
    EXPECT_EQ(result.error, QNetworkReply::NoError);
    EXPECT_EQ(result.body, "chunked body");
}

TEST_F(FakeServiceMisbehaviourTest, RedirectIsAnsweredAndNotFollowed)
{
    service.on("GET", QStringLiteral("/old"), ScriptedResponse::redirect(302, "https://api.vesk.test/new"));
    service.on("GET", QStringLiteral("/new"), ScriptedResponse::text(200, "new"));
    const ClientResult result = get(QStringLiteral("/old"));
    EXPECT_EQ(result.status, 302);
    EXPECT_EQ(result.location, "https://api.vesk.test/new");
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(FakeServiceMisbehaviourTest, QueuedAnswersComeBeforeTheRoute)
{
    service.enqueue("GET", QStringLiteral("/retry"), ScriptedResponse::text(503, "busy"));
    service.on("GET", QStringLiteral("/retry"), ScriptedResponse::text(200, "ok"));
    EXPECT_EQ(get(QStringLiteral("/retry")).status, 503);
    EXPECT_EQ(get(QStringLiteral("/retry")).status, 200);
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_LE(service.requests()[0].receivedAt, service.requests()[1].receivedAt);
    EXPECT_EQ(get(QStringLiteral("/retry")).status, 200);
    EXPECT_EQ(get(QStringLiteral("/unknown")).status, 404);
}

TEST_F(FakeServiceMisbehaviourTest, DelayHoldsBackTheHead)
{
    ScriptedResponse response = ScriptedResponse::text(200, "slow");
    response.delay = 300ms;
    service.on("GET", QStringLiteral("/slow"), response);
    std::unique_ptr<QNetworkReply> reply(manager.get(clientRequest(service.url(QStringLiteral("/slow")))));
    ASSERT_TRUE(service.waitForRequests(1));
    EXPECT_FALSE(reply->isFinished());
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->readAll(), "slow");
}

TEST_F(FakeServiceMisbehaviourTest, KeepAliveReusesOneConnection)
{
    service.on("GET", QStringLiteral("/a"), ScriptedResponse::text(200, "a"));
    EXPECT_EQ(get(QStringLiteral("/a")).body, "a");
    EXPECT_EQ(get(QStringLiteral("/a")).body, "a");
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[0].connectionId, service.requests()[1].connectionId);
    EXPECT_EQ(service.connectionsOpened(), 1);
}

TEST_F(FakeServiceMisbehaviourTest, CountsConcurrentConnections)
{
    service.on("GET", QStringLiteral("/held"), ScriptedResponse::held(ScriptedResponse::text(200, "x")));
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    for (int i = 0; i < 3; ++i) {
        replies.emplace_back(manager.get(clientRequest(service.url(QStringLiteral("/held")))));
    }
    ASSERT_TRUE(service.waitForHeld(3));
    EXPECT_EQ(service.openConnections(), 3);
    service.releaseHeld();
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(replies.cbegin(), replies.cend(), [](const auto& r) { return r->isFinished(); });
    }));
    EXPECT_EQ(service.maxOpenConnections(), 3);
    EXPECT_EQ(service.connectionsOpened(), 3);
}

TEST_F(FakeServiceMisbehaviourTest, ClientAbortMidBodyIsSeenAsAClosedConnection)
{
    service.on("GET", QStringLiteral("/drip"), ScriptedResponse::dripped(QByteArray(2000, 'z'), 100, 20ms));
    std::unique_ptr<QNetworkReply> reply(manager.get(clientRequest(service.url(QStringLiteral("/drip")))));
    ASSERT_TRUE(waitUntil([&] { return reply->bytesAvailable() > 0; }));
    reply->abort();
    ASSERT_TRUE(service.waitForConnectionsClosed(1));
    const ConnectionRecord record = service.connections().first();
    EXPECT_TRUE(record.closedByPeer);
    EXPECT_TRUE(record.closedMidResponse);
}

TEST_F(FakeServiceMisbehaviourTest, RefusedWebSocketGetsTheScriptedStatus)
{
    service.refuseWebSocket(ScriptedResponse::text(401, "no"));
    QWebSocket client;
    client.open(service.webSocketUrl());
    ASSERT_TRUE(waitUntil([&] { return service.requests().size() == 1 && client.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(service.webSockets().count(), 0);
    EXPECT_TRUE(service.requests().first().webSocketUpgrade);
}

// A raw client, to send what QNetworkAccessManager never does.
QByteArray exchangeRaw(FakeService& service, const QByteArray& request)
{
    QSslSocket socket;
    socket.connectToHostEncrypted(service.host(), service.port());
    // Never a blocking wait: the server runs on this same event loop.
    if (!waitUntil([&] { return socket.isEncrypted(); })) {
        return "no TLS: " + socket.errorString().toUtf8();
    }
    socket.write(request);
    QByteArray answer;
    waitUntil([&] {
        answer += socket.readAll();
        const qsizetype headEnd = answer.indexOf("\r\n\r\n");
        const qsizetype lengthAt = answer.indexOf("Content-Length: ");
        if (headEnd < 0 || lengthAt < 0) {
            return false;
        }
        const qsizetype lineEnd = answer.indexOf("\r\n", lengthAt);
        const qsizetype length = answer.mid(lengthAt + 16, lineEnd - lengthAt - 16).toLongLong();
        return answer.size() >= headEnd + 4 + length;
    });
    return answer;
}

TEST_F(FakeServiceMisbehaviourTest, ParsesChunkedRequestBodiesAndHeadersInAnyCase)
{
    service.on("POST", QStringLiteral("/upload"), ScriptedResponse::text(200, "ok"));
    const QByteArray answer = exchangeRaw(service,
                                          "POST /upload/%C3%A9?x=1&y=%20 HTTP/1.1\r\n"
                                          "Host: api.vesk.test\r\n"
                                          "X-Mixed-Case: one\r\n"
                                          "x-mixed-case: two\r\n"
                                          "Transfer-Encoding: chunked\r\n\r\n"
                                          "5\r\nhello\r\n1;ext=1\r\n \r\n5\r\nworld\r\n0\r\nTrailer: x\r\n\r\n");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 404")) << answer.toStdString();
    service.on("POST", QStringLiteral("/upload/é"), ScriptedResponse::text(200, "ok"));
    const QByteArray second = exchangeRaw(service,
                                          "POST /upload/%C3%A9?x=1 HTTP/1.1\r\nHost: api.vesk.test\r\n"
                                          "Content-Length: 3\r\n\r\nabc");
    EXPECT_TRUE(second.startsWith("HTTP/1.1 200 OK")) << second.toStdString();
    ASSERT_EQ(service.requests().size(), 2);
    const RecordedRequest& chunked = service.requests()[0];
    EXPECT_TRUE(chunked.chunked);
    EXPECT_EQ(chunked.body, "hello world");
    EXPECT_EQ(chunked.rawPath, "/upload/%C3%A9");
    EXPECT_EQ(chunked.path, QStringLiteral("/upload/é"));
    EXPECT_EQ(chunked.query.queryItemValue(QStringLiteral("y"), QUrl::FullyDecoded), QStringLiteral(" "));
    EXPECT_EQ(chunked.headers.values("X-MIXED-CASE"), (QList<QByteArray>{"one", "two"}));
    EXPECT_EQ(service.requests()[1].body, "abc");
}

TEST_F(FakeServiceMisbehaviourTest, MalformedRequestGetsA400AndClose)
{
    service.setFallback(ScriptedResponse::text(200, "ok"));
    QSslSocket socket;
    socket.connectToHostEncrypted(service.host(), service.port());
    ASSERT_TRUE(waitUntil([&] { return socket.isEncrypted(); }));
    socket.write("NOT A REQUEST\r\n\r\n");
    QByteArray answer;
    ASSERT_TRUE(waitUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }));
    answer += socket.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400")) << answer.toStdString();
    EXPECT_TRUE(service.requests().isEmpty());
}

} // namespace
} // namespace vesk::test
