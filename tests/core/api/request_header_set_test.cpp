#include "core/api/media/content_media_response.h"
#include "core/api/tolvane_api.h"
#include "core/media/media_playback_priority.h"
#include "tests/core/api/raw_http_peer.h"
#include "tests/core/api/upload/api_outcome.h"
#include "tests/support/network_isolation.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

namespace vesk {
namespace {

using test::RawAnswer;
using test::RawHttpPeer;
using test::RawRequest;

QCoro::Task<QByteArray> readMedia(ContentMediaResponse response)
{
    QByteArray bytes;
    while (std::optional<QByteArray> chunk = co_await response.body->next()) {
        bytes += *chunk;
    }
    co_return bytes;
}

QCoro::Task<QByteArray> fetchMedia(std::shared_ptr<TolvaneApi> api, QUrl uri)
{
    auto opening = api->openContentMedia(std::move(uri), [] { return true; });
    ContentMediaResponse response = co_await std::move(opening);
    co_return co_await readMedia(std::move(response));
}

// Every field of a request, names lower-cased, sorted: what must be exactly
// the expected set, nothing more (no language, no connection, no encoding).
QList<QByteArray> sortedFields(const RawRequest& request)
{
    QList<QByteArray> fields;
    for (const QByteArray& line : request.fieldLines) {
        const qsizetype colon = line.indexOf(':');
        fields.append(line.left(colon).toLower() + ": " + line.mid(colon + 1).trimmed());
    }
    std::sort(fields.begin(), fields.end());
    return fields;
}

QList<QByteArray> sorted(QList<QByteArray> fields)
{
    std::sort(fields.begin(), fields.end());
    return fields;
}

// The API host and the CDN as raw peers, and a client signed in to the API.
class RequestHeaderSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        QString error;
        ASSERT_TRUE(apiHost.start(&error)) << error.toStdString();
        ASSERT_TRUE(cdnHost.start(&error)) << error.toStdString();
        // Downloads land in a private runtime folder of the test's own.
        ::chmod(QFile::encodeName(runtime.path()).constData(), S_IRWXU);
        previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.mediaPlaybackPriority = std::make_shared<MediaPlaybackPriority>();
        api = TolvaneApi::create(options);
        api->setToken(QStringLiteral("t0ken"));
        api->setSessionId(QStringLiteral("s1"));
    }

    void TearDown() override
    {
        if (api) {
            api->close();
            qputenv("XDG_RUNTIME_DIR", previousRuntime);
        }
    }

    RawHttpPeer apiHost{QStringLiteral("api.vesk.test")};
    RawHttpPeer cdnHost{QStringLiteral("cdn.vesk.test")};
    QTemporaryDir runtime;
    QByteArray previousRuntime;
    std::shared_ptr<TolvaneApi> api;
};

TEST_F(RequestHeaderSetTest, ApiMediaAndDownloadRequestsCarryOnlyTheirOwnFields)
{
    apiHost.setScript([](const RawRequest& request) {
        if (request.requestLine.startsWith("GET /api/feed/")) {
            return RawAnswer{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"ok\":true}"};
        }
        return RawAnswer{"HTTP/1.1 200 OK\r\nContent-Type: image/webp\r\nContent-Length: 3\r\n\r\nimg"};
    });
    cdnHost.setScript([](const RawRequest&) {
        return RawAnswer{"HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 4\r\n\r\njpeg"};
    });
    const QString image = QStringLiteral(
        "/api/content-media/posts/0f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b/media/1f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b/image/");

    struct Row {
        const char* name;
        std::function<QString()> run; // the failure text, empty on success
        RawHttpPeer* host;
        QByteArray requestLine;
        QList<QByteArray> fields;
    };
    const std::vector<Row> rows{
        {"API GET",
         [this] {
             const auto pending = test::finishTask(test::startTask(api->getJson(QStringLiteral("/feed/"))));
             return pending.succeeded() ? QString() : test::failureText(pending.error());
         },
         &apiHost, "GET /api/feed/ HTTP/1.1",
         {"host: api.vesk.test", "x-vesk-feed-format: compact", "accept: application/json",
          "content-type: application/json", "user-agent: VeskMobile/0.1", "authorization: Token t0ken",
          "x-vesk-session: s1"}},
        {"media GET",
         [this, image] {
             const auto pending = test::finishTask(test::startTask(fetchMedia(api, QUrl(image, QUrl::StrictMode))));
             return pending.succeeded() ? (pending.value() == "img" ? QString() : QStringLiteral("wrong body"))
                                        : test::failureText(pending.error());
         },
         &apiHost, "GET " + image.toLatin1() + " HTTP/1.1",
         {"host: api.vesk.test", "accept: */*", "accept-encoding: identity", "cache-control: no-store",
          "content-type: application/octet-stream", "user-agent: VeskMobile/0.1", "authorization: Token t0ken",
          "x-vesk-session: s1"}},
        {"download from the CDN",
         [this] {
             const auto pending = test::finishTask(
                 test::startTask(api->downloadToTemporaryFile(QStringLiteral("https://cdn.vesk.test/img/a.jpg"))));
             if (!pending.succeeded()) {
                 return test::failureText(pending.error());
             }
             QFile file(pending.value());
             const bool same = file.open(QIODevice::ReadOnly) && file.readAll() == "jpeg";
             file.remove();
             return same ? QString() : QStringLiteral("wrong file");
         },
         &cdnHost, "GET /img/a.jpg HTTP/1.1",
         {"host: cdn.vesk.test", "accept: application/json", "content-type: application/octet-stream",
          "user-agent: VeskMobile/0.1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype before = row.host->requests().size();
        const QString failure = row.run();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        ASSERT_EQ(row.host->requests().size(), before + 1);
        const RawRequest& request = row.host->requests().last();
        EXPECT_EQ(request.requestLine, row.requestLine);
        EXPECT_EQ(sortedFields(request), sorted(row.fields)) << request.head.toStdString();
        // Each field once: nothing repeated under another case.
        QList<QByteArray> names = request.names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(std::adjacent_find(names.cbegin(), names.cend()), names.cend());
    }
}

} // namespace
} // namespace vesk
