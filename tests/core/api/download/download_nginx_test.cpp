#include "core/api/tolvane_api.h"
#include "tests/core/api/upload/api_outcome.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vesk {
namespace {

using test::NginxPeer;

constexpr auto kEchoModule = "/usr/lib/nginx/modules/ngx_http_echo_module.so";

// echo_duplicate answers in chunks, without a Content-Length.
NginxPeer::Options unsizedOptions()
{
    NginxPeer::Options options;
    options.defaultLocation = false;
    options.serverConfig = R"(
    location = /api/files/over/ { default_type application/octet-stream; echo_duplicate 117440513 "x"; }
    location = /api/files/at-cap/ { default_type application/octet-stream; echo_duplicate 117440512 "y"; }
)";
    return options;
}

TEST(DownloadNginx, SizeCapHoldsWithoutAContentLength)
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    if (!QFileInfo::exists(QLatin1String(kEchoModule))) {
        GTEST_SKIP() << "nginx's echo module is not installed";
    }
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), S_IRWXU);
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    NginxPeer nginx(unsizedOptions());
    QString error;
    ASSERT_TRUE(nginx.start(&error)) << error.toStdString();
    TolvaneApiOptions options;
    options.baseUrl = QStringLiteral("https://api.vesk.test/api");
    auto api = TolvaneApi::create(options);
    const QDir downloads(runtime.filePath(QStringLiteral("vesk-downloads")));

    const auto over = test::finishTask(test::startTask(api->downloadToTemporaryFile(QStringLiteral("/files/over/"))),
                                       std::chrono::minutes(2));
    EXPECT_EQ(test::failureText(over.error()), QStringLiteral("TolvaneApiException(0): Binary response is too large"));
    EXPECT_TRUE(downloads.entryList(QDir::Files).isEmpty());

    const auto atCap = test::finishTask(
        test::startTask(api->downloadToTemporaryFile(QStringLiteral("/files/at-cap/"))), std::chrono::minutes(2));
    ASSERT_TRUE(atCap.succeeded()) << test::failureText(atCap.error()).toStdString();
    EXPECT_EQ(QFileInfo(atCap.value()).size(), 117'440'512);
    QFile::remove(atCap.value());
    qputenv("XDG_RUNTIME_DIR", previous);
}

} // namespace
} // namespace vesk
