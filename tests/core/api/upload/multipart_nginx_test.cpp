#include "core/api/tolvane_api.h"
#include "core/api/upload/multipart_plan.h"
#include "tests/core/api/upload/api_outcome.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::NginxLogEntry;
using test::NginxPeer;

constexpr auto kEchoModule = "/usr/lib/nginx/modules/ngx_http_echo_module.so";

// nginx reads every body to its end before it answers, so a 200 means the
// whole declared length arrived.
NginxPeer::Options sinkOptions()
{
    NginxPeer::Options options;
    options.loggedHeaders = {"content-length", "content-type"};
    options.defaultLocation = false;
    options.serverConfig = R"(
    client_max_body_size 0;
    client_body_buffer_size 64k;
    location = /api/messages/uploads/ { default_type application/json; return 404 '{"detail":"not_found"}'; }
    location /api/ { default_type application/json; echo_read_request_body; echo '{"ok":true}'; }
)";
    return options;
}

// Kilobytes of one field of /proc/self/status.
qint64 statusKilobytes(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

class MultipartNginxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        if (!QFileInfo::exists(QLatin1String(kEchoModule))) {
            GTEST_SKIP() << "nginx's echo module is not installed";
        }
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(nginx.start(&error)) << error.toStdString();
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        api = TolvaneApi::create(options);
    }

    QString sparseFile(const QString& name, qint64 size)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path;
    }

    [[nodiscard]] QList<NginxLogEntry> entriesFor(const QByteArray& uri) const
    {
        QList<NginxLogEntry> entries;
        for (const NginxLogEntry& entry : nginx.accessLog()) {
            if (entry.uri == uri) {
                entries.append(entry);
            }
        }
        return entries;
    }

    QTemporaryDir dir;
    NginxPeer nginx{sinkOptions()};
    std::shared_ptr<TolvaneApi> api;
};

TEST_F(MultipartNginxTest, SixteenMebibytesExactlySkipsTheGateAndOneByteMoreAppliesIt)
{
    const MultipartFields fields{{QStringLiteral("text"), QStringLiteral("пост")}};
    // The overhead depends only on the boundary's length and the file name.
    const QString probe = sparseFile(QStringLiteral("probe.png"), 0);
    const qint64 overhead
        = MultipartPlan::build(QString(44, u'b'), fields, {}, {}, {{QStringLiteral("images"), {probe}}}).total;
    const qint64 fileSize = 16'777'216 - overhead;
    const QString exact = sparseFile(QStringLiteral("exact.png"), fileSize);
    const QString over = sparseFile(QStringLiteral("over1.png"), fileSize + 1);

    for (const QString& image : {exact, over}) {
        const auto pending = test::startTask(
            api->postMultipart(QStringLiteral("/social/posts/"), {}, fields, {{QStringLiteral("images"), {image}}}));
        ASSERT_TRUE(test::finishTask(pending).succeeded()) << test::failureText(pending.error()).toStdString();
    }
    ASSERT_TRUE(nginx.waitForLogEntries(3));
    const QList<NginxLogEntry> posts = entriesFor("/api/social/posts/");
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].status, 200);
    EXPECT_EQ(posts[0].named.value("content-length"), QByteArrayLiteral("16777216"));
    EXPECT_EQ(posts[1].status, 200);
    EXPECT_EQ(posts[1].named.value("content-length"), QByteArrayLiteral("16777217"));
    // Only the larger one asked for the upload capabilities, and in between.
    const QList<NginxLogEntry> capabilities = entriesFor("/api/messages/uploads/");
    ASSERT_EQ(capabilities.size(), 1);
    EXPECT_EQ(capabilities[0].method, QByteArrayLiteral("GET"));
    EXPECT_GE(capabilities[0].time, posts[0].time);
    EXPECT_LE(capabilities[0].time, posts[1].time);
}

TEST_F(MultipartNginxTest, MemoryStaysFlatWhileFiveHundredMebibytesStream)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "resident memory means nothing under the address sanitizer, which keeps freed memory in quarantine";
#endif
    constexpr qint64 kSize = 500LL * 1024 * 1024;
    const QString video = sparseFile(QStringLiteral("archive.mp4"), kSize);
    const qint64 before = statusKilobytes("VmRSS");
    ASSERT_GT(before, 0);
    // Resets the peak (VmHWM) to what is resident now.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clearRefs.open(QIODevice::WriteOnly));
    ASSERT_EQ(clearRefs.write("5"), 1);
    clearRefs.close();

    qint64 lastSent = 0;
    const auto pending = test::startTask(api->postMultipart(
        QStringLiteral("/support/tickets/7/attachments/"), {{QStringLiteral("file"), video}}, {}, {},
        [&lastSent](qint64 sent, qint64) { lastSent = sent; }));
    test::finishTask(pending, std::chrono::minutes(5));
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    const qint64 peak = statusKilobytes("VmHWM");
    ASSERT_TRUE(nginx.waitForLogEntries(1));
    const QList<NginxLogEntry> uploads = entriesFor("/api/support/tickets/7/attachments/");
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].status, 200);
    EXPECT_GT(uploads[0].named.value("content-length").toLongLong(), kSize);
    EXPECT_EQ(lastSent, uploads[0].named.value("content-length").toLongLong());
    // A body held in memory would add 500 MiB; streaming adds buffers only.
    EXPECT_LT(peak - before, 64 * 1024) << "before " << before << " kB, peak " << peak << " kB";
    // The measurement sees what memory really holds: 100 MiB in use now
    // raise the peak by about that much.
    QByteArray ballast(100 * 1024 * 1024, 'x');
    EXPECT_GT(statusKilobytes("VmHWM") - peak, 90 * 1024) << ballast.size();
}

} // namespace
} // namespace vesk
