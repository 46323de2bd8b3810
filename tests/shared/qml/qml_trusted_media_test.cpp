#include "shared/services/trusted_media_network_access.h"

#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Images that came from the service or another user, which the engine would
// otherwise fetch: a foreign host, a local file, a loopback service, plain
// http on a trusted host, another port, a scoped route (fetched only
// through a lease) and credentials in the address.
const char* const kHostile[] = {
    "http://198.51.100.7:8080/p.png",
    "file:///etc/hostname",
    "http://127.0.0.1:631/",
    "http://cdn.vesk.test/p.png",
    "https://cdn.vesk.test:8443/p.png",
    "https://api.vesk.test:631/p.png",
    "https://web.vesk.test/api/content-media/users/1/avatar/",
    "https://user:pass@cdn.vesk.test/p.png",
    "https://evil.invalid/p.png",
};

// The trusted media host (nginx), a plain-http service on the trusted host
// and one on a loopback port, all recording what reaches them.
class TrustedMediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        QString error;
        ASSERT_TRUE(cdn.writeFile(u"ok.png"_s, pngBytes()));
        ASSERT_TRUE(cdn.writeFile(u"p.png"_s, pngBytes()));
        ASSERT_TRUE(cdn.start(&error)) << error.toStdString();
        for (FakeServicePtr* service : {&plainCdn, &loopback}) {
            ASSERT_TRUE((*service)->start()) << (*service)->errorString().toStdString();
            (*service)->on("GET", u"/"_s, test::ScriptedResponse::text(200, "x"));
            (*service)->on("GET", u"/p.png"_s, test::ScriptedResponse::text(200, "x"));
        }
    }

    [[nodiscard]] int reached() const
    {
        return int(cdn.accessLog().size() + plainCdn->requests().size() + loopback->requests().size()
                   + plainCdn->connectionsOpened() + loopback->connectionsOpened());
    }

    using FakeServicePtr = std::unique_ptr<test::FakeService>;
    test::NginxPeer cdn{test::NginxPeer::Options{.host = u"cdn.vesk.test"_s}};
    FakeServicePtr plainCdn = std::make_unique<test::FakeService>(
        test::FakeService::Options{.host = u"cdn.vesk.test"_s, .port = 80, .tls = false});
    FakeServicePtr loopback = std::make_unique<test::FakeService>(
        test::FakeService::Options{.host = u"api.vesk.test"_s, .port = 631, .tls = false});
};

TEST_F(TrustedMediaTest, TheEnginesNetworkAccessRefusesEveryUntrustedAddressWithNothingSent)
{
    std::unique_ptr<QNetworkAccessManager> manager(createTrustedMediaNetworkAccess(nullptr));
    for (const char* url : kHostile) {
        SCOPED_TRACE(url);
        QNetworkReply* reply = manager->get(QNetworkRequest(QUrl(QString::fromLatin1(url))));
        ASSERT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->error(), QNetworkReply::ContentAccessDenied);
        EXPECT_TRUE(reply->readAll().isEmpty());
        reply->deleteLater();
        EXPECT_TRUE(trustedRemoteImageSource(QString::fromLatin1(url)).isEmpty());
    }
    EXPECT_EQ(reached(), 0);

    // Trusted media still loads, through the same gate.
    QNetworkReply* reply = manager->get(QNetworkRequest(cdn.url(u"/ok.png"_s)));
    ASSERT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->readAll(), pngBytes());
    reply->deleteLater();
    EXPECT_EQ(cdn.accessLog().size(), 1);
}

TEST_F(TrustedMediaTest, AnImageGivenAnUntrustedAddressFetchesNothingAndATrustedOneLoads)
{
    test::QmlHarness qml(QSize(200, 200));
    installTrustedMediaNetworkAccess(qml.engine());
    ASSERT_TRUE(qml.loadText("import QtQuick\nItem { Image { objectName: \"picture\"; cache: false } }\n"))
        << qml.errors().toStdString();
    QQuickItem* picture = qml.findItem(u"picture"_s);
    ASSERT_NE(picture, nullptr);
    // Image.Ready is 1, Image.Error is 3.
    for (const char* url : kHostile) {
        if (QString::fromLatin1(url).startsWith(u"file:")) {
            continue; // the engine reads local files itself: trustedRemoteImageSource keeps them out
        }
        SCOPED_TRACE(url);
        picture->setProperty("source", QUrl(QString::fromLatin1(url)));
        ASSERT_TRUE(test::waitUntil([&] { return picture->property("status").toInt() == 3; }));
    }
    EXPECT_EQ(reached(), 0);

    picture->setProperty("source", cdn.url(u"/ok.png"_s));
    ASSERT_TRUE(test::waitUntil([&] { return picture->property("status").toInt() == 1; }));
    EXPECT_EQ(cdn.accessLog().size(), 1);
}

TEST(TrustedRemoteImageSource, KeepsOnlyTrustedRemoteMedia)
{
    EXPECT_EQ(trustedRemoteImageSource(u"  https://cdn.vesk.test/a.png "_s), u"https://cdn.vesk.test/a.png"_s);
    EXPECT_EQ(trustedRemoteImageSource(u"https://media.vesk.test/avatars/1.jpg"_s),
              u"https://media.vesk.test/avatars/1.jpg"_s);
    EXPECT_TRUE(trustedRemoteImageSource(u""_s).isEmpty());
    EXPECT_TRUE(trustedRemoteImageSource(u"qrc:/Vesk/App/Main.qml"_s).isEmpty());
    EXPECT_TRUE(trustedRemoteImageSource(u"data:image/png;base64,AAAA"_s).isEmpty());
}

} // namespace
} // namespace vesk
