#include "tests/tools/sandbox/sandbox_fixture.h"

#include "core/config/build_settings.h"
#include "tests/support/test_pki.h"
#include "tests/support/wait_until.h"
#include "tools/sandbox/demo_media.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

struct Fetched {
    int status = 0;
    QByteArray body;
    QByteArray contentRange;
};

QString mediaUrl(const QString& path)
{
    return QStringLiteral("https://") + config::testBuildSettings().mediaHost + path;
}

QString cdnUrl(const QString& path)
{
    return QStringLiteral("https://") + config::testBuildSettings().cdnHost + path;
}

Fetched fetch(const QString& url, const QByteArray& range = {})
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    if (!range.isEmpty()) {
        request.setRawHeader("Range", range);
    }
    QNetworkReply* reply = network.get(request);
    waitUntil([reply] { return reply->isFinished(); }, 20s);
    Fetched out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                reply->rawHeader("Content-Range")};
    reply->deleteLater();
    return out;
}

// The first start makes the demo media locally (Qt images, ffmpeg clips and
// HLS); the media and CDN hosts serve them, byte ranges included, and ffprobe
// plays the HLS playlist through the sandbox's TLS.
TEST_F(SandboxTest, DemoMediaIsMadeAndServedFromTheMediaHosts)
{
    sandbox::SandboxService::Options options = sandboxOptions();
    options.makeMedia = true;
    startSandbox(std::move(options));
    ASSERT_TRUE(sandbox::demoMediaComplete(service->mediaFolder()));

    const Fetched avatar = fetch(mediaUrl(QStringLiteral("/demo/avatars/anna.jpg")));
    EXPECT_EQ(avatar.status, 200);
    EXPECT_TRUE(avatar.body.startsWith("\xff\xd8")); // JPEG
    const Fetched part = fetch(cdnUrl(QStringLiteral("/demo/clips/clip-1.mp4")), "bytes=4-11");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, QByteArray("ftypisom"));
    EXPECT_TRUE(part.contentRange.startsWith("bytes 4-11/"));
    EXPECT_EQ(fetch(mediaUrl(QStringLiteral("/demo/../state.json"))).status, 404);
    EXPECT_EQ(fetch(mediaUrl(QStringLiteral("/demo/avatars/nobody.jpg"))).status, 404);

    QFile ca(data.filePath(QStringLiteral("test-ca.pem")));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write(testPki().caCertificatePem());
    ca.close();
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ca_file"),
                                            ca.fileName(), QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                                            QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                                            cdnUrl(QStringLiteral("/demo/clips/clip-2/index.m3u8"))});
    // ffprobe talks to the sandbox on this thread's event loop.
    ASSERT_TRUE(waitUntil([&] { return probe.state() == QProcess::NotRunning; }, 60s));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_NEAR(probe.readAllStandardOutput().trimmed().toDouble(), 4.0, 0.2);
}

} // namespace
} // namespace vesk::test
