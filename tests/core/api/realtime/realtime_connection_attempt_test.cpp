#include "core/api/http/http_errors.h"
#include "core/api/proxy/windows_system_proxy.h"
#include "core/api/realtime/realtime_connection_attempt.h"
#include "core/json/json_parser.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/timeout_error.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_hosts.h"
#include "tests/support/test_pki.h"
#include "tests/support/tinyproxy_peer.h"
#include "tests/support/wait_until.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <gtest/gtest.h>

#include <variant>

namespace vesk {
namespace {

using Outcome = std::variant<std::monostate, RealtimeSocket, std::exception_ptr>;

QCoro::Task<void> keep(QCoro::Task<RealtimeSocket> task, std::shared_ptr<Outcome> outcome,
                       std::shared_ptr<QStringList> messages)
{
    try {
        RealtimeSocket socket = co_await std::move(task);
        // Listening before returning to the event loop catches the first frame.
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                         [messages](const QString& text) { messages->append(text); });
        *outcome = std::move(socket);
    } catch (...) {
        *outcome = std::current_exception();
    }
}

// Starts connecting now; the outcome lands in the returned slot.
std::shared_ptr<Outcome> start(RealtimeConnectionAttempt& attempt,
                               std::shared_ptr<QStringList> messages = std::make_shared<QStringList>())
{
    auto outcome = std::make_shared<Outcome>();
    [[maybe_unused]] QCoro::Task<void> running = keep(attempt.connect(), outcome, std::move(messages));
    return outcome;
}

bool finished(const std::shared_ptr<Outcome>& outcome)
{
    return !std::holds_alternative<std::monostate>(*outcome);
}

QString failureText(const Outcome& outcome)
{
    if (!std::holds_alternative<std::exception_ptr>(outcome)) {
        return QStringLiteral("no failure");
    }
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
    } catch (const VeskError& error) {
        return error.toString();
    } catch (...) {
        return QStringLiteral("foreign error");
    }
}

HttpHeaders realtimeHeaders()
{
    HttpHeaders headers;
    headers.set("authorization", "Token secret-token-1");
    headers.set("X-Vesk-Session", "session-42");
    headers.set("user-agent", "VeskMobile/0.1");
    return headers;
}

// Debian's websockets server with the test CA's leaf for the host.
class PythonWebSocketServer {
public:
    bool start(const QString& host, QString* error)
    {
        const test::PemFiles pem = test::testPki().writePem(m_dir.path(), host);
        const QString script = qEnvironmentVariable("VESK_SOURCE_DIR") + QStringLiteral("/tests/core/api/realtime/ws_header_echo.py");
        const QHostAddress address = test::testHostAddress(host);
        return m_process.start(QStringLiteral("/usr/bin/python3"),
                               {QStringLiteral("-u"), script, pem.certificate, pem.key, address.toString(),
                                QString::number(test::kServicePort)},
                               address, test::kServicePort, error);
    }

private:
    QTemporaryDir m_dir;
    test::PeerProcess m_process;
};

class RealtimeConnectionAttemptTest : public ::testing::Test {
protected:
    void SetUp() override { VESK_REQUIRE_ISOLATED_NETWORK(); }
    void TearDown() override { HttpOverrides::setCurrent(nullptr); }

    FakeClock clock;
};

TEST_F(RealtimeConnectionAttemptTest, ThroughTinyproxyTheServerSeesTheHeaders)
{
    PythonWebSocketServer server;
    QString error;
    ASSERT_TRUE(server.start(QStringLiteral("api.vesk.test"), &error)) << error.toStdString();
    test::TinyproxyPeer tinyproxy(test::TinyproxyPeer::Options{.extraConfig = "ConnectPort 443\n"});
    ASSERT_TRUE(tinyproxy.start(&error)) << error.toStdString();
    auto proxy = std::make_shared<WindowsSystemProxy>(WindowsSystemProxyOptions{});
    proxy->applySettings(QStringLiteral("https=127.0.0.1:%1").arg(tinyproxy.port()), QString());
    HttpOverrides::setCurrent(proxy);

    RealtimeConnectionAttempt attempt(QUrl(QStringLiteral("wss://api.vesk.test/ws/_backend/rel-1/events/")),
                                      realtimeHeaders());
    auto received = std::make_shared<QStringList>();
    const auto outcome = start(attempt, received);
    ASSERT_TRUE(test::waitUntil([&outcome] { return finished(outcome); }, std::chrono::seconds(20)));
    ASSERT_TRUE(std::holds_alternative<RealtimeSocket>(*outcome)) << failureText(*outcome).toStdString();
    RealtimeSocket socket = std::move(std::get<RealtimeSocket>(*outcome));
    ASSERT_EQ(socket->state(), QAbstractSocket::ConnectedState);
    const QStringList& messages = *received;
    ASSERT_TRUE(test::waitUntil([&messages] { return !messages.isEmpty(); }));
    const JsonObject seen = parseJson(messages.first().toUtf8()).toObject();
    EXPECT_EQ(seen.value(u"path").toString(), QStringLiteral("/ws/_backend/rel-1/events/"));
    QHash<QString, QStringList> headers;
    for (const JsonValue& pair : seen.value(u"headers").toArray()) {
        headers[pair[0].toString().toLower()].append(pair[1].toString());
    }
    EXPECT_EQ(headers.value(QStringLiteral("authorization")), QStringList{QStringLiteral("Token secret-token-1")});
    EXPECT_EQ(headers.value(QStringLiteral("x-vesk-session")), QStringList{QStringLiteral("session-42")});
    EXPECT_EQ(headers.value(QStringLiteral("user-agent")), QStringList{QStringLiteral("VeskMobile/0.1")});
    EXPECT_EQ(headers.value(QStringLiteral("host")), QStringList{QStringLiteral("api.vesk.test")});
    EXPECT_TRUE(tinyproxy.log().contains("CONNECT api.vesk.test:443")) << tinyproxy.log().toStdString();

    // The socket is the caller's and works: the server echoes.
    socket->sendTextMessage(QStringLiteral("ping"));
    ASSERT_TRUE(test::waitUntil([&messages] { return messages.size() == 2; }));
    EXPECT_EQ(messages[1], QStringLiteral("ping"));
    // One connection per attempt.
    const auto again = start(attempt);
    ASSERT_TRUE(test::waitUntil([&again] { return finished(again); }));
    EXPECT_EQ(failureText(*again), QStringLiteral("Bad state: Realtime connection attempt already used"));
    socket->close();
}

TEST_F(RealtimeConnectionAttemptTest, AStalledHandshakeFailsAtFifteenSecondsAndIsClosed)
{
    // Accepts TCP and never answers: no TLS, no upgrade.
    QTcpServer stall;
    ASSERT_TRUE(stall.listen(test::testHostAddress(QStringLiteral("api.vesk.test")), test::kServicePort));
    QList<QTcpSocket*> accepted;
    QObject::connect(&stall, &QTcpServer::newConnection, [&] { accepted.append(stall.nextPendingConnection()); });

    auto timers = std::make_shared<FakeTimerSource>(clock);
    RealtimeConnectionAttempt attempt(QUrl(QStringLiteral("wss://api.vesk.test/ws/events/")), realtimeHeaders(), timers);
    const auto outcome = start(attempt);
    ASSERT_TRUE(test::waitUntil([&accepted] { return !accepted.isEmpty(); }));
    clock.advance(14'999'999);
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(finished(outcome));
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&outcome] { return finished(outcome); }));
    EXPECT_EQ(failureText(*outcome), QStringLiteral("TimeoutException after 0:00:15.000000: realtime_connection_timeout"));
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(*outcome));
    } catch (const TimeoutError& timeout) {
        EXPECT_EQ(timeout.durationMicros(), 15'000'000);
    }
    EXPECT_TRUE(attempt.isCancelled());
    // The half-open connection is dropped, not left to open late.
    QTcpSocket* peer = accepted.first();
    ASSERT_TRUE(test::waitUntil([peer] { return peer->state() == QAbstractSocket::UnconnectedState; }));

    const auto later = start(attempt);
    ASSERT_TRUE(finished(later));
    EXPECT_EQ(failureText(*later), QStringLiteral("Bad state: realtime_connection_cancelled"));
}

TEST_F(RealtimeConnectionAttemptTest, CancelWhileConnectingFailsTheConnectAndEveryLaterOne)
{
    QTcpServer stall;
    ASSERT_TRUE(stall.listen(test::testHostAddress(QStringLiteral("api.vesk.test")), test::kServicePort));
    QList<QTcpSocket*> accepted;
    QObject::connect(&stall, &QTcpServer::newConnection, [&] { accepted.append(stall.nextPendingConnection()); });

    RealtimeConnectionAttempt attempt(QUrl(QStringLiteral("wss://api.vesk.test/ws/events/")), realtimeHeaders());
    const auto outcome = start(attempt);
    ASSERT_TRUE(test::waitUntil([&accepted] { return !accepted.isEmpty(); }));
    attempt.cancel();
    ASSERT_TRUE(test::waitUntil([&outcome] { return finished(outcome); }));
    EXPECT_EQ(failureText(*outcome), QStringLiteral("Bad state: realtime_connection_cancelled"));
    QTcpSocket* peer = accepted.first();
    ASSERT_TRUE(test::waitUntil([peer] { return peer->state() == QAbstractSocket::UnconnectedState; }));

    const auto later = start(attempt);
    EXPECT_TRUE(finished(later));
    EXPECT_EQ(failureText(*later), QStringLiteral("Bad state: realtime_connection_cancelled"));
}

TEST_F(RealtimeConnectionAttemptTest, CancelledBeforeConnectTouchesNoNetwork)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(test::testHostAddress(QStringLiteral("api.vesk.test")), test::kServicePort));
    RealtimeConnectionAttempt attempt(QUrl(QStringLiteral("wss://api.vesk.test/ws/events/")), realtimeHeaders());
    attempt.cancel();
    const auto outcome = start(attempt);
    EXPECT_TRUE(finished(outcome));
    EXPECT_EQ(failureText(*outcome), QStringLiteral("Bad state: realtime_connection_cancelled"));
    test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(server.hasPendingConnections());
}

TEST_F(RealtimeConnectionAttemptTest, OnlyWss)
{
    for (const char* uri : {"ws://api.vesk.test/ws/events/", "https://api.vesk.test/ws/events/", "wss:///ws/events/"}) {
        SCOPED_TRACE(uri);
        RealtimeConnectionAttempt attempt(QUrl(QString::fromUtf8(uri)), realtimeHeaders());
        const auto outcome = start(attempt);
        ASSERT_TRUE(finished(outcome));
        EXPECT_EQ(failureText(*outcome), QStringLiteral("Invalid argument(s): Realtime connections use wss only"));
    }
}

TEST_F(RealtimeConnectionAttemptTest, OpeningFailuresPassOn)
{
    // Nothing listens on the media host's address.
    {
        RealtimeConnectionAttempt attempt(QUrl(QStringLiteral("wss://media.vesk.test/ws/events/")), realtimeHeaders());
        const auto outcome = start(attempt);
        ASSERT_TRUE(test::waitUntil([&outcome] { return finished(outcome); }));
        EXPECT_TRUE(failureText(*outcome).startsWith(QStringLiteral("SocketException: Connection refused")))
            << failureText(*outcome).toStdString();
    }
    // A certificate for another name.
    {
        test::FakeService impostor(test::FakeService::Options{
            .host = QStringLiteral("web.vesk.test"), .port = test::kServicePort, .tls = true,
            .address = test::testHostAddress(QStringLiteral("cdn.vesk.test"))});
        ASSERT_TRUE(impostor.start()) << impostor.errorString().toStdString();
        RealtimeConnectionAttempt attempt(QUrl(QStringLiteral("wss://cdn.vesk.test/ws/events/")), realtimeHeaders());
        const auto outcome = start(attempt);
        ASSERT_TRUE(test::waitUntil([&outcome] { return finished(outcome); }));
        EXPECT_TRUE(failureText(*outcome).startsWith(QStringLiteral("HandshakeException: "))) << failureText(*outcome).toStdString();
        EXPECT_EQ(impostor.webSockets().count(), 0);
    }
    // The upgrade refused with 403.
    {
        test::FakeService service;
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        service.refuseWebSocket(test::ScriptedResponse::json(403, R"({"detail":"forbidden"})"));
        RealtimeConnectionAttempt attempt(QUrl(QStringLiteral("wss://api.vesk.test/ws/events/")), realtimeHeaders());
        const auto outcome = start(attempt);
        ASSERT_TRUE(test::waitUntil([&outcome] { return finished(outcome); }));
        EXPECT_TRUE(failureText(*outcome).startsWith(QStringLiteral("SocketException: "))) << failureText(*outcome).toStdString();
        ASSERT_EQ(service.requestsTo(QStringLiteral("/ws/events/")).size(), 1);
        EXPECT_EQ(service.requestsTo(QStringLiteral("/ws/events/")).first().headers.value("authorization"),
                  QByteArray("Token secret-token-1"));
    }
}

TEST_F(RealtimeConnectionAttemptTest, WithoutOverridesTheConnectionIsDirect)
{
    test::FakeService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    RealtimeConnectionAttempt attempt(QUrl(QStringLiteral("wss://api.vesk.test/ws/events/")), realtimeHeaders());
    const auto outcome = start(attempt);
    ASSERT_TRUE(test::waitUntil([&outcome] { return finished(outcome); }));
    ASSERT_TRUE(std::holds_alternative<RealtimeSocket>(*outcome)) << failureText(*outcome).toStdString();
    ASSERT_TRUE(service.webSockets().waitForSockets(1));
    const auto upgrades = service.requestsTo(QStringLiteral("/ws/events/"));
    ASSERT_EQ(upgrades.size(), 1);
    EXPECT_EQ(upgrades.first().headers.value("x-vesk-session"), QByteArray("session-42"));
}

} // namespace
} // namespace vesk
