#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"
#include "tests/support_selftest/network_client.h"

#include <QWebSocket>

#include <optional>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

class FakeServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    }

    FakeService service;
    QNetworkAccessManager manager;
};

TEST_F(FakeServiceTest, ServesHttpsThroughTheRealTlsStack)
{
    service.on("GET", QStringLiteral("/"), ScriptedResponse::json(200, R"({"ok":true})"));
    const ClientResult result = fetch(manager, clientRequest(QUrl(QStringLiteral("https://api.vesk.test/"))));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.error, QNetworkReply::NoError);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, R"({"ok":true})");
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests().first().method, "GET");
    EXPECT_EQ(service.requests().first().header("accept-encoding"), "identity");
    EXPECT_EQ(service.tlsFailures(), 0);
}

TEST_F(FakeServiceTest, OpensWssOnTheSameHostAndPort)
{
    service.webSockets().setGreeting({QStringLiteral("hello")});
    QWebSocket client;
    QList<QString> received;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& text) { received.append(text); });
    client.open(QUrl(QStringLiteral("wss://api.vesk.test/ws/events/")));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; })) << client.errorString().toStdString();
    EXPECT_EQ(received.first(), QStringLiteral("hello"));
    client.sendTextMessage(QStringLiteral("ping"));
    ASSERT_TRUE(service.webSockets().waitForMessages(1));
    EXPECT_EQ(service.webSockets().messages().first().data, "ping");
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_TRUE(service.requests().first().webSocketUpgrade);
    EXPECT_EQ(service.requests().first().path, QStringLiteral("/ws/events/"));
    service.webSockets().close(0, QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("bye"));
    ASSERT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
}

TEST_F(FakeServiceTest, WebSocketHandlerAnswersAndAbortIsSeenByTheClient)
{
    service.webSockets().setHandler([](QWebSocket& socket, const WebSocketMessage& message) {
        socket.sendTextMessage(QStringLiteral("echo:") + QString::fromUtf8(message.data));
    });
    QWebSocket client;
    QList<QString> received;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& text) { received.append(text); });
    client.open(service.webSocketUrl());
    ASSERT_TRUE(service.webSockets().waitForSockets(1));
    ASSERT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    client.sendBinaryMessage("raw");
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.first(), QStringLiteral("echo:raw"));
    EXPECT_TRUE(service.webSockets().messages().first().binary);
    EXPECT_TRUE(service.connections().first().webSocket);

    // No close frame: the client sees the connection drop (6.4 has `error`, not errorOccurred).
    std::optional<QAbstractSocket::SocketError> failure;
    QObject::connect(&client, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), [&](QAbstractSocket::SocketError e) { failure = e; });
    service.webSockets().abort(0);
    ASSERT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(failure, QAbstractSocket::RemoteHostClosedError);
    EXPECT_TRUE(service.waitForConnectionsClosed(1));
}

TEST_F(FakeServiceTest, PlainHttpModeOnAFreePort)
{
    FakeService plain(FakeService::Options{.host = QStringLiteral("api.vesk.test"), .port = 0, .tls = false});
    ASSERT_TRUE(plain.start()) << plain.errorString().toStdString();
    plain.on("*", QStringLiteral("/any/*"), ScriptedResponse::text(201, "made"));
    EXPECT_EQ(plain.url(QStringLiteral("/x")).scheme(), QStringLiteral("http"));
    EXPECT_NE(plain.url().port(), -1);
    const ClientResult result = fetch(manager, clientRequest(plain.url(QStringLiteral("/any/thing"))), "PUT", "body");
    EXPECT_EQ(result.status, 201);
    ASSERT_EQ(plain.requests().size(), 1);
    EXPECT_EQ(plain.requests().first().method, "PUT");
    EXPECT_EQ(plain.requests().first().body, "body");
}

} // namespace
} // namespace vesk::test
