#include "core/api/media/content_media_response.h"
#include "core/api/tolvane_api.h"
#include "tests/core/api/upload/api_outcome.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::NginxLogEntry;
using test::NginxPeer;

const QString kVideo = QStringLiteral("/api/content-media/shorts/0f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b/video/");
constexpr qint64 kSize = 64LL * 1024 * 1024;

NginxPeer::Options mediaOptions()
{
    NginxPeer::Options options;
    options.loggedHeaders = {"authorization", "range"};
    options.defaultLocation = false;
    options.serverConfig = "    location /api/content-media/ { default_type video/mp4; try_files /media.bin =404; }\n";
    return options;
}

QCoro::Task<qint64> drain(std::shared_ptr<ContentMediaStream> body, qint64 already)
{
    qint64 total = already;
    while (std::optional<QByteArray> chunk = co_await body->next()) {
        total += chunk->size();
    }
    co_return total;
}

TEST(ScopedMediaNginx, PausedConsumerHoldsTheServerBack)
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    NginxPeer nginx(mediaOptions());
    QString error;
    ASSERT_TRUE(nginx.start(&error)) << error.toStdString();
    ASSERT_TRUE(nginx.writeFile(QStringLiteral("media.bin"), QByteArray(kSize, 'm')));
    TolvaneApiOptions options;
    options.baseUrl = QStringLiteral("https://api.vesk.test/api");
    auto api = TolvaneApi::create(options);
    api->setToken(QStringLiteral("t0ken"));

    auto opened = test::finishTask(
        test::startTask(api->openContentMedia(QUrl(kVideo, QUrl::StrictMode), [] { return true; })));
    ASSERT_TRUE(opened.succeeded()) << test::failureText(opened.error()).toStdString();
    const ContentMediaResponse response = opened.value();
    EXPECT_EQ(response.contentLength, kSize);
    const auto first = test::finishTask(test::startTask(response.body->next()));
    ASSERT_TRUE(first.succeeded() && first.value().has_value());

    // Paused: the event loop runs, nobody asks for more. nginx cannot finish
    // (it logs a request when it has sent the whole answer).
    test::spinUntil([] { return false; }, std::chrono::seconds(1));
    EXPECT_TRUE(nginx.accessLog().isEmpty());

    const auto rest = test::finishTask(test::startTask(drain(response.body, first.value()->size())));
    ASSERT_TRUE(rest.succeeded()) << test::failureText(rest.error()).toStdString();
    EXPECT_EQ(rest.value(), kSize);
    ASSERT_TRUE(nginx.waitForLogEntries(1));
    const NginxLogEntry entry = nginx.accessLog().first();
    EXPECT_EQ(entry.status, 200);
    EXPECT_EQ(entry.named.value("authorization"), QByteArrayLiteral("Token t0ken"));
    EXPECT_EQ(api->contentRequestCancelCount(), 0u);
}

} // namespace
} // namespace vesk
