#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/tinyproxy_peer.h"
#include "tests/support_selftest/network_client.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

class PeersTest : public ::testing::Test {
protected:
    void SetUp() override { VESK_REQUIRE_ISOLATED_NETWORK(); }
    QNetworkAccessManager manager;
};

TEST_F(PeersTest, NginxServesAFileOverTlsAndLogsTheHeaders)
{
    NginxPeer nginx(NginxPeer::Options{.loggedHeaders = {"X-Vesk-Probe", "Authorization"}});
    ASSERT_TRUE(nginx.writeFile(QStringLiteral("data/hello.txt"), "hello from nginx\n"));
    QString error;
    ASSERT_TRUE(nginx.start(&error)) << error.toStdString();

    QNetworkRequest request = clientRequest(QUrl(QStringLiteral("https://api.vesk.test/data/hello.txt?x=1")));
    request.setRawHeader("X-Vesk-Probe", "probe-value");
    const ClientResult result = fetch(manager, request);
    ASSERT_EQ(result.error, QNetworkReply::NoError);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "hello from nginx\n");
    EXPECT_EQ(fetch(manager, clientRequest(nginx.url(QStringLiteral("/missing")))).status, 404);

    ASSERT_TRUE(nginx.waitForLogEntries(2));
    const QList<NginxLogEntry> log = nginx.accessLog();
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].uri, "/data/hello.txt?x=1");
    EXPECT_EQ(log[0].status, 200);
    EXPECT_EQ(log[0].host, "api.vesk.test");
    EXPECT_GT(log[0].time, 1.6e9);
    EXPECT_EQ(log[0].named.value("x-vesk-probe"), "probe-value");
    EXPECT_EQ(log[0].named.value("authorization"), "");
    // The raw header block keeps presence and spelling.
    EXPECT_EQ(log[0].headers.value("x-vesk-probe"), "probe-value");
    EXPECT_FALSE(log[0].headers.contains("Authorization"));
    EXPECT_EQ(log[0].headers.value("Accept-Encoding"), "identity");
    EXPECT_EQ(log[1].status, 404);
}

TEST_F(PeersTest, NginxTakesCustomLocations)
{
    NginxPeer nginx(NginxPeer::Options{
        .serverConfig = "    location = /api/ping { default_type application/json; return 200 '{\"pong\":1}'; }\n"
                        "    location = /old { return 302 https://api.vesk.test/new; }\n"});
    QString error;
    ASSERT_TRUE(nginx.start(&error)) << error.toStdString();
    const ClientResult ping = fetch(manager, clientRequest(nginx.url(QStringLiteral("/api/ping"))));
    EXPECT_EQ(ping.body, R"({"pong":1})");
    const ClientResult old = fetch(manager, clientRequest(nginx.url(QStringLiteral("/old"))));
    EXPECT_EQ(old.status, 302);
    EXPECT_EQ(old.location, "https://api.vesk.test/new");
}

TEST_F(PeersTest, NginxReportsAStartFailure)
{
    FakeService busy;
    ASSERT_TRUE(busy.start());
    NginxPeer nginx;
    QString error;
    EXPECT_FALSE(nginx.start(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("in use"))) << error.toStdString();
}

TEST_F(PeersTest, TinyproxyForwardsPlainHttpToTheFakeService)
{
    FakeService service(FakeService::Options{.host = QStringLiteral("api.vesk.test"), .port = 0, .tls = false});
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    service.on("GET", QStringLiteral("/via-proxy"), ScriptedResponse::text(200, "proxied"));
    TinyproxyPeer proxy;
    QString error;
    ASSERT_TRUE(proxy.start(&error)) << error.toStdString();

    manager.setProxy(proxy.proxy());
    const ClientResult result = fetch(manager, clientRequest(service.url(QStringLiteral("/via-proxy"))));
    EXPECT_EQ(result.error, QNetworkReply::NoError);
    EXPECT_EQ(result.body, "proxied");
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests().first().path, QStringLiteral("/via-proxy"));
    EXPECT_TRUE(service.requests().first().headers.contains("Via"));
    EXPECT_TRUE(proxy.log().contains("/via-proxy"));
}

TEST_F(PeersTest, TinyproxyTunnelsTlsToTheFakeService)
{
    FakeService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    service.on("GET", QStringLiteral("/tunnel"), ScriptedResponse::text(200, "tunnelled"));
    TinyproxyPeer proxy;
    QString error;
    ASSERT_TRUE(proxy.start(&error)) << error.toStdString();

    manager.setProxy(proxy.proxy());
    const ClientResult result = fetch(manager, clientRequest(service.url(QStringLiteral("/tunnel"))));
    EXPECT_EQ(result.error, QNetworkReply::NoError);
    EXPECT_EQ(result.body, "tunnelled");
    EXPECT_TRUE(proxy.log().contains("CONNECT"));
}

} // namespace
} // namespace vesk::test
