#include "core/api/account_bound_tolvane_api.h"
#include "core/api/download/private_download_file.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/media/media_playback_priority.h"
#include "tests/core/api/upload/api_outcome.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vesk {
namespace {

using test::FakeService;
using test::ScriptedResponse;

const QString kBlob = QStringLiteral("/messages/attachments/a1/blob/");

// Downloads land in a private runtime folder of the test's own.
class RuntimeFolder {
public:
    RuntimeFolder() : m_previous(qgetenv("XDG_RUNTIME_DIR"))
    {
        ::chmod(QFile::encodeName(m_dir.path()).constData(), S_IRWXU);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", m_previous); }

    [[nodiscard]] QString downloads() const { return m_dir.filePath(QStringLiteral("vesk-downloads")); }
    [[nodiscard]] QStringList files() const
    {
        return QDir(downloads()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

mode_t modeOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 07777;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        ASSERT_TRUE(cdn.start()) << cdn.errorString().toStdString();
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.mediaPlaybackPriority = priority;
        api = TolvaneApi::create(options);
        api->setToken(QStringLiteral("t0ken"));
    }

    void TearDown() override
    {
        for (const QString& name : runtime.files()) {
            QFile::remove(QDir(runtime.downloads()).filePath(name));
        }
    }

    test::Pending<QString> download(const QString& path, std::optional<DownloadRequestHeaders> headers = {})
    {
        return test::finishTask(test::startTask(api->downloadToTemporaryFile(path, headers)));
    }

    RuntimeFolder runtime;
    FakeService service;
    FakeService cdn{FakeService::Options{QStringLiteral("cdn.vesk.test")}};
    std::shared_ptr<MediaPlaybackPriority> priority = std::make_shared<MediaPlaybackPriority>();
    std::shared_ptr<TolvaneApi> api;
};

TEST_F(DownloadTest, ChatBlobOnTheApiOriginComesWithCredentialsIntoAPrivateFile)
{
    service.setFallback(ScriptedResponse::text(200, "sealed bytes", "application/octet-stream"));
    const auto pending = download(kBlob, DownloadRequestHeaders{{QStringLiteral("X-Vesk-Chat-Key"), QStringLiteral("k1")}});
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    const QString path = pending.value();
    EXPECT_EQ(contentOf(path), QByteArrayLiteral("sealed bytes"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), runtime.downloads());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^vesk-download-[0-9]+\\.bin$")).match(QFileInfo(path).fileName()).hasMatch());
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_EQ(modeOf(runtime.downloads()), mode_t(0700));
    const test::RecordedRequest& request = service.requests().first();
    EXPECT_EQ(request.path, QStringLiteral("/api") + kBlob);
    EXPECT_EQ(request.header("authorization"), QByteArrayLiteral("Token t0ken"));
    EXPECT_EQ(request.header("x-vesk-chat-key"), QByteArrayLiteral("k1"));
}

TEST_F(DownloadTest, TrustedCdnMediaGoesWithoutCredentialsOrExtraHeaders)
{
    cdn.setFallback(ScriptedResponse::text(200, "jpeg", "image/jpeg"));
    const auto pending = download(QStringLiteral(" https://cdn.vesk.test/img/a.jpg "),
                                  DownloadRequestHeaders{{QStringLiteral("X-Vesk-Chat-Key"), QStringLiteral("k1")}});
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    EXPECT_EQ(contentOf(pending.value()), QByteArrayLiteral("jpeg"));
    const test::RecordedRequest& request = cdn.requests().first();
    EXPECT_FALSE(request.headers.contains("authorization"));
    EXPECT_FALSE(request.headers.contains("x-vesk-session"));
    EXPECT_FALSE(request.headers.contains("x-vesk-chat-key"));
}

TEST_F(DownloadTest, RedirectFromTheApiHostToTheCdnCarriesNoAuthorization)
{
    api->setSessionId(QStringLiteral("s1"));
    service.setFallback(ScriptedResponse::redirect(302, "https://cdn.vesk.test/img/b.jpg"));
    cdn.setFallback(ScriptedResponse::text(200, "moved", "image/jpeg"));
    const auto pending = download(QStringLiteral("/media/files/b/"),
                                  DownloadRequestHeaders{{QStringLiteral("X-Extra"), QStringLiteral("1")}});
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    EXPECT_EQ(contentOf(pending.value()), QByteArrayLiteral("moved"));
    EXPECT_EQ(service.requests().first().header("authorization"), QByteArrayLiteral("Token t0ken"));
    ASSERT_EQ(cdn.requests().size(), 1);
    EXPECT_EQ(cdn.requests().first().path, QStringLiteral("/img/b.jpg"));
    EXPECT_FALSE(cdn.requests().first().headers.contains("authorization"));
    EXPECT_FALSE(cdn.requests().first().headers.contains("x-vesk-session"));
    EXPECT_FALSE(cdn.requests().first().headers.contains("x-extra"));
}

TEST_F(DownloadTest, ThreeRedirectsAreFollowedAndTheFourthFails)
{
    service.setFallback(ScriptedResponse::redirect(301, "https://cdn.vesk.test/r/1"));
    cdn.on("GET", QStringLiteral("/r/1"), ScriptedResponse::redirect(307, "/r/2"));
    cdn.on("GET", QStringLiteral("/r/2"), ScriptedResponse::redirect(308, "3"));
    cdn.on("GET", QStringLiteral("/r/3"), ScriptedResponse::text(200, "third"));
    const auto followed = download(QStringLiteral("/media/files/c/"));
    ASSERT_TRUE(followed.succeeded()) << test::failureText(followed.error()).toStdString();
    EXPECT_EQ(contentOf(followed.value()), QByteArrayLiteral("third"));

    cdn.on("GET", QStringLiteral("/r/3"), ScriptedResponse::redirect(303, "/r/4"));
    cdn.on("GET", QStringLiteral("/r/4"), ScriptedResponse::text(200, "never"));
    const auto refused = download(QStringLiteral("/media/files/c/"));
    EXPECT_EQ(test::failureText(refused.error()), QStringLiteral("TolvaneApiException(0): Too many media redirects"));
    EXPECT_EQ(cdn.requestsTo(QStringLiteral("/r/4")).size(), 0);
    EXPECT_EQ(runtime.files().size(), 1);
}

TEST_F(DownloadTest, UntrustedOrBrokenRedirectsFail)
{
    struct Row {
        ScriptedResponse answer;
        QString failure;
    };
    ScriptedResponse blank = ScriptedResponse::redirect(302, "");
    ScriptedResponse missing = ScriptedResponse::text(302, "");
    const std::vector<Row> rows{
        {ScriptedResponse::redirect(302, "https://evil.example/x.jpg"), QStringLiteral("TolvaneApiException(0): Недоверенный адрес медиа")},
        {ScriptedResponse::redirect(302, "http://cdn.vesk.test/x.jpg"), QStringLiteral("TolvaneApiException(0): Недоверенный адрес медиа")},
        {ScriptedResponse::redirect(302, "https://cdn.vesk.test:8443/x.jpg"), QStringLiteral("TolvaneApiException(0): Недоверенный адрес медиа")},
        {blank, QStringLiteral("TolvaneApiException(0): Invalid media redirect")},
        {missing, QStringLiteral("TolvaneApiException(0): Invalid media redirect")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer.headers.value("location").toStdString());
        service.enqueue(row.answer);
        EXPECT_EQ(test::failureText(download(QStringLiteral("/media/files/d/")).error()), row.failure);
    }
    EXPECT_EQ(test::failureText(download(QStringLiteral("https://evil.example/x.jpg")).error()),
              QStringLiteral("TolvaneApiException(0): Недоверенный адрес медиа"));
    EXPECT_EQ(cdn.connectionsOpened(), 0);
    EXPECT_TRUE(runtime.files().isEmpty());
}

TEST_F(DownloadTest, DeclaredOversizeFailsBeforeAnyFileExists)
{
    ScriptedResponse huge = ScriptedResponse::wrongLength("x", 117'440'513);
    service.setFallback(huge);
    EXPECT_EQ(test::failureText(download(kBlob).error()), QStringLiteral("TolvaneApiException(0): Binary response is too large"));
    EXPECT_TRUE(runtime.files().isEmpty());
}

TEST_F(DownloadTest, ErrorStatusCarriesTheServersDetailAndLeavesNoFile)
{
    service.setFallback(ScriptedResponse::json(404, R"({"detail":"attachment_not_found"})"));
    EXPECT_EQ(test::failureText(download(kBlob).error()), QStringLiteral("TolvaneApiException(404): attachment_not_found"));
    service.setFallback(ScriptedResponse::text(410, "<html>gone</html>", "text/html"));
    EXPECT_EQ(test::failureText(download(kBlob).error()), QStringLiteral("TolvaneApiException(410): html_response"));
    service.setFallback(ScriptedResponse::json(403, R"({"code":1})"));
    EXPECT_EQ(test::failureText(download(kBlob).error()), QStringLiteral("TolvaneApiException(403): Server error"));
    EXPECT_TRUE(runtime.files().isEmpty());
}

TEST_F(DownloadTest, A503IsRetriedLikeAGet)
{
    service.enqueue(ScriptedResponse::json(503, R"({"detail":"busy"})"));
    service.enqueue(ScriptedResponse::text(200, "second try"));
    const auto pending = download(kBlob);
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    EXPECT_EQ(contentOf(pending.value()), QByteArrayLiteral("second try"));
    EXPECT_EQ(service.requests().size(), 2);
    EXPECT_EQ(runtime.files().size(), 1);
}

TEST_F(DownloadTest, CutBodyLeavesNoPartialFile)
{
    service.setFallback(ScriptedResponse::cutMidBody(QByteArray(300'000, 'p'), 100'000));
    EXPECT_NE(test::failureText(download(kBlob).error()), QStringLiteral("no failure"));
    EXPECT_TRUE(runtime.files().isEmpty());
}

TEST_F(DownloadTest, StaleAccountDeletesTheFinishedFile)
{
    ScriptedResponse held = ScriptedResponse::text(200, QByteArray(100'000, 'h'));
    held.hold = ScriptedResponse::Hold::InBody;
    held.holdAfterBytes = 10'000;
    service.setFallback(held);

    bool current = true;
    auto view = api->boundToAccount([&current] { return current; });
    auto viaView = test::startTask(view->downloadToTemporaryFile(kBlob));
    ASSERT_TRUE(service.waitForHeld(1));
    ASSERT_TRUE(test::spinUntil([&] { return runtime.files().size() == 1; }, std::chrono::seconds(10)))
        << test::failureText(viaView.error()).toStdString() << " done " << viaView.done();
    current = false;
    service.releaseHeld();
    test::finishTask(viaView);
    EXPECT_EQ(test::failureText(viaView.error()), QStringLiteral("TolvaneApiException(0): stale_auth_context"));
    EXPECT_TRUE(runtime.files().isEmpty());

    auto direct = test::startTask(api->downloadToTemporaryFile(kBlob));
    ASSERT_TRUE(test::spinUntil([&] { return service.holdsReached() >= 2; }, std::chrono::seconds(10)));
    api->setToken(QStringLiteral("someone else"));
    service.releaseHeld();
    test::finishTask(direct);
    EXPECT_EQ(test::failureText(direct.error()), QStringLiteral("TolvaneApiException(0): stale_auth_context"));
    EXPECT_TRUE(runtime.files().isEmpty());
}

TEST_F(DownloadTest, BackgroundDownloadWaitsForForegroundPlayback)
{
    service.setFallback(ScriptedResponse::text(200, "later"));
    MediaPlaybackPriority::Release playing = priority->acquire();
    std::function<QCoro::Task<QString>()> body = [this] { return api->downloadToTemporaryFile(kBlob); };
    auto pending = test::startTask(priority->background<QString>(body));
    EXPECT_FALSE(test::spinUntil([&] { return pending.done() || !service.requests().isEmpty(); },
                                 std::chrono::milliseconds(300)));
    playing();
    test::finishTask(pending);
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    EXPECT_EQ(contentOf(pending.value()), QByteArrayLiteral("later"));

    // Outside a background context nothing waits.
    MediaPlaybackPriority::Release again = priority->acquire();
    EXPECT_TRUE(download(kBlob).succeeded());
    again();
}

TEST(PrivateDownloadFolder, RefusesARuntimeFolderOthersCanEnter)
{
    QTemporaryDir runtime;
    QTemporaryDir home;
    const QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray previousData = qgetenv("XDG_DATA_HOME");
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0755);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QString folder = privateDownloadFolder();
    EXPECT_FALSE(folder.startsWith(runtime.path())) << folder.toStdString();
    EXPECT_TRUE(folder.startsWith(home.path())) << folder.toStdString();
    EXPECT_EQ(modeOf(folder), mode_t(0700));

    // A link planted where the folder should be is not followed.
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    QDir().mkpath(runtime.filePath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QFile::link(runtime.filePath(QStringLiteral("elsewhere")), runtime.filePath(QStringLiteral("vesk-downloads"))));
    EXPECT_FALSE(privateDownloadFolder().startsWith(runtime.path()));
    qputenv("XDG_RUNTIME_DIR", previousRuntime);
    qputenv("XDG_DATA_HOME", previousData);
}

} // namespace
} // namespace vesk
