#include "core/media/state/save_app_media_source.h"

#include "core/api/download/private_download_file.h"
#include "core/media/cache/media_runtime.h"
#include "core/media/media_playback_priority.h"
#include "core/media/playback/content_media_lease.h"
#include "core/state/app_state.h"
#include "core/state/app_state_services.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "desktop/media_export_channel.h"
#include "engine/binary_messenger.h"
#include "engine/host_channel_names.h"
#include "engine/method_channel.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/task_probe.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <deque>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vesk::test {
namespace {

using media_export::kFolderPrefix;

const QString kPost = u"/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/"_qs;
const QString kVideoPath = kPost + u"7c9e6679-7425-40de-944b-e07fc1f90ae7/video/"_qs;
const QString kImagePath = kPost + u"7c9e6679-7425-40de-944b-e07fc1f90a01/image/"_qs;

QStringList exportFolders(const QString& parent)
{
    return QDir(parent).entryList({QString(kFolderPrefix) + u'*'}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// A body from a list of chunks, as the lease's stream gives it.
class ListStream final : public ContentMediaStream {
public:
    explicit ListStream(std::deque<QByteArray> chunks, std::function<void()> beforeChunk = {},
                        std::function<void()> atEnd = {})
        : m_chunks(std::move(chunks)), m_beforeChunk(std::move(beforeChunk)), m_atEnd(std::move(atEnd))
    {
    }
    QCoro::Task<std::optional<QByteArray>> next() override
    {
        ++reads;
        if (m_chunks.empty()) {
            if (m_atEnd) {
                m_atEnd();
            }
            co_return std::nullopt;
        }
        if (m_beforeChunk) {
            m_beforeChunk();
        }
        QByteArray chunk = m_chunks.front();
        m_chunks.pop_front();
        co_return chunk;
    }
    void cancel() override { cancelled = true; }

    int reads = 0;
    bool cancelled = false;

private:
    std::deque<QByteArray> m_chunks;
    std::function<void()> m_beforeChunk;
    std::function<void()> m_atEnd;
};

ContentMediaResponse makeResponse(int status, qint64 length, std::optional<QString> type,
                                  std::shared_ptr<ListStream> body)
{
    ContentMediaResponse response;
    response.statusCode = status;
    response.contentLength = length;
    response.contentType = std::move(type);
    response.body = body;
    response.cancel = [body] { body->cancel(); };
    return response;
}

struct ResponseCase {
    const char* name;
    int status;
    const char* contentType;
    qint64 declared;
    std::vector<QByteArray> chunks;
    const char* callerMime;
    const char* callerName;
    const char* error;     // empty: saved
    const char* savedName; // when saved
    int closeLeaseAtChunk = -1;
};

// One checked response saved through the exporter's own copy into a
// Downloads folder of the test; the export folder's parent is the test's too,
// so nothing left behind can hide.
class SaveResponseTest : public ::testing::TestWithParam<ResponseCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        parent = dir.filePath(u"private"_qs);
        downloads = dir.filePath(u"Downloads"_qs);
        ASSERT_TRUE(QDir().mkpath(parent));
        ASSERT_TRUE(QDir().mkpath(downloads));
    }

    QTemporaryDir dir;
    QString parent;
    QString downloads;
    BinaryMessenger messenger;
    FakeClock clock{Instant::fromMillis(1'800'000'000'123)};
    bool current = true;
};

TEST_P(SaveResponseTest, ChecksTypeStatusAndLengthBeforeAnythingIsSaved)
{
    const ResponseCase& c = GetParam();
    ContentMediaLease lease({}, {.isCurrentAccount = [this] { return current; }});
    std::deque<QByteArray> chunks(c.chunks.begin(), c.chunks.end());
    int given = 0;
    auto stream = std::make_shared<ListStream>(std::move(chunks), [&] {
        if (given++ == c.closeLeaseAtChunk) {
            lease.close();
        }
    });
    ContentMediaResponse response = makeResponse(
        c.status, c.declared, c.contentType ? std::optional<QString>(QString::fromUtf8(c.contentType)) : std::nullopt,
        stream);
    const DeviceMediaExporter exporter({.messenger = &messenger, .clock = &clock,
                                        .downloadsFolder = [this] { return downloads; }});
    TaskProbe<std::optional<ExportedMediaFile>> saving(media_export::saveResponse(
        lease, response, exporter, QString::fromUtf8(c.callerMime), QString::fromUtf8(c.callerName), clock, parent));
    ASSERT_TRUE(saving.wait());
    EXPECT_TRUE(exportFolders(parent).isEmpty()) << "no export folder survives";
    const QString vesk = QDir(downloads).filePath(u"Vesk"_qs);
    if (*c.error) {
        EXPECT_EQ(saving.errorText(), u"Bad state: "_qs + QString::fromUtf8(c.error));
        EXPECT_TRUE(QDir(vesk).isEmpty()) << "nothing partial reaches the downloads";
        return;
    }
    ASSERT_FALSE(saving.failed()) << saving.errorText().toStdString();
    ASSERT_TRUE(saving.value().has_value());
    EXPECT_EQ(saving.value()->name, QString::fromUtf8(c.savedName));
    QFile saved(saving.value()->uri);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QByteArray expected;
    for (const QByteArray& chunk : c.chunks) {
        expected += chunk;
    }
    EXPECT_EQ(saved.readAll(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Responses, SaveResponseTest,
    ::testing::Values(
        ResponseCase{"mp4", 200, "video/mp4; codecs=avc1", 6, {"abc", "def"}, "", "", "", "vesk-video.mp4"},
        ResponseCase{"jpeg", 200, "IMAGE/JPEG", 3, {"jpg"}, "", "", "", "vesk-photo-1800000000123.jpg"},
        ResponseCase{"movStem", 200, "video/mp4", 2, {"ok"}, "", " Мой ролик.mov ", "", "Мой ролик.mp4"},
        ResponseCase{"octetAsMp4", 200, "application/octet-stream", 2, {"ok"}, "video/mp4", "", "", "vesk-video.mp4"},
        ResponseCase{"octet", 200, "application/octet-stream", 2, {"ok"}, "", "", "media_export_unavailable", ""},
        ResponseCase{"html", 200, "text/html", 2, {"ok"}, "video/mp4", "", "media_export_unavailable", ""},
        ResponseCase{"noType", 200, nullptr, 2, {"ok"}, "video/mp4", "", "media_export_unavailable", ""},
        ResponseCase{"partial", 206, "video/mp4", 2, {"ok"}, "", "", "media_export_unavailable", ""},
        ResponseCase{"notModified", 304, "image/png", -1, {}, "", "", "media_export_unavailable", ""},
        ResponseCase{"declaredEmpty", 200, "video/mp4", 0, {}, "", "", "media_export_unavailable", ""},
        ResponseCase{"declaredHuge", 200, "video/mp4", 1'073'741'825, {"a"}, "", "", "media_export_unavailable", ""},
        ResponseCase{"undeclared", 200, "video/webm", -1, {"ab", "cd"}, "", "clip", "", "clip.webm"},
        ResponseCase{"undeclaredEmpty", 200, "video/webm", -1, {}, "", "", "media_export_incomplete", ""},
        ResponseCase{"short", 200, "video/mp4", 10, {"abcd"}, "", "", "media_export_incomplete", ""},
        ResponseCase{"long", 200, "video/mp4", 5, {"abc", "def", "ghi"}, "", "", "media_export_cancelled", ""},
        ResponseCase{"leaseClosed", 200, "video/mp4", 6, {"abc", "def"}, "", "", "media_export_cancelled", "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveResponseLease, TheAccountIsAskedBeforeEveryChunkAndAtTheEnd)
{
    QTemporaryDir dir;
    const QString downloads = dir.filePath(u"Downloads"_qs);
    ASSERT_TRUE(QDir().mkpath(downloads));
    BinaryMessenger messenger;
    FakeClock clock{Instant::fromMillis(1'800'000'000'000)};
    const DeviceMediaExporter exporter({.messenger = &messenger, .clock = &clock,
                                        .downloadsFolder = [downloads] { return downloads; }});
    bool current = true;
    ContentMediaLease lease({}, {.isCurrentAccount = [&current] { return current; }});

    auto ending = std::make_shared<ListStream>(std::deque<QByteArray>{"ab"}, [&current] { current = false; });
    ContentMediaResponse gone = makeResponse(200, 2, u"video/mp4"_qs, ending);
    TaskProbe<std::optional<ExportedMediaFile>> first(
        media_export::saveResponse(lease, gone, exporter, {}, {}, clock, dir.path()));
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(first.errorText(), u"Bad state: media_export_cancelled");

    current = true;
    auto atEnd = std::make_shared<ListStream>(std::deque<QByteArray>{"ab"}, std::function<void()>{},
                                              [&current] { current = false; });
    ContentMediaResponse goneAtEnd = makeResponse(200, 2, u"video/mp4"_qs, atEnd);
    TaskProbe<std::optional<ExportedMediaFile>> late(
        media_export::saveResponse(lease, goneAtEnd, exporter, {}, {}, clock, dir.path()));
    ASSERT_TRUE(late.wait());
    EXPECT_EQ(late.errorText(), u"Bad state: media_export_incomplete");
    EXPECT_TRUE(QDir(QDir(downloads).filePath(u"Vesk"_qs)).isEmpty());

    current = true;
    auto longer = std::make_shared<ListStream>(std::deque<QByteArray>{"abc", "defg", "never read"});
    ContentMediaResponse excess = makeResponse(200, 5, u"video/mp4"_qs, longer);
    TaskProbe<std::optional<ExportedMediaFile>> second(
        media_export::saveResponse(lease, excess, exporter, {}, {}, clock, dir.path()));
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(second.errorText(), u"Bad state: media_export_cancelled");
    EXPECT_EQ(longer->reads, 2) << "stopped when the excess arrived";
    EXPECT_TRUE(longer->cancelled);
    EXPECT_TRUE(exportFolders(dir.path()).isEmpty());
}

// The export folder sits in the private download folder, only this user
// may enter it, and the file was made for this user alone.
TEST(SaveResponseFolder, IsPrivateAndGoneAfterTheSave)
{
    QTemporaryDir dir;
    const QString downloads = dir.filePath(u"Downloads"_qs);
    ASSERT_TRUE(QDir().mkpath(downloads));
    BinaryMessenger messenger;
    QString seenPath;
    mode_t folderMode = 0;
    mode_t fileMode = 0;
    MethodChannel host(QString(host_channels::kMediaExport), &messenger);
    host.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        seenPath = call.arguments.toMap().value(u"path"_qs).toString();
        struct stat info {};
        if (::lstat(QFile::encodeName(QFileInfo(seenPath).absolutePath()).constData(), &info) == 0) {
            folderMode = info.st_mode;
        }
        if (::lstat(QFile::encodeName(seenPath).constData(), &info) == 0) {
            fileMode = info.st_mode;
        }
        result.notImplemented(); // the exporter copies by itself
    });
    FakeClock clock{Instant::fromMillis(1'800'000'000'000)};
    const DeviceMediaExporter exporter({.messenger = &messenger, .clock = &clock,
                                        .downloadsFolder = [downloads] { return downloads; }});
    ContentMediaLease lease({}, {.isCurrentAccount = [] { return true; }});
    ContentMediaResponse response =
        makeResponse(200, 4, u"image/webp"_qs, std::make_shared<ListStream>(std::deque<QByteArray>{"RIFF"}));
    TaskProbe<std::optional<ExportedMediaFile>> saving(
        media_export::saveResponse(lease, response, exporter, {}, u"снимок"_qs, clock));
    ASSERT_TRUE(saving.wait());
    ASSERT_FALSE(saving.failed()) << saving.errorText().toStdString();
    EXPECT_EQ(saving.value()->name, u"снимок.webp");
    const QString privateFolder = privateDownloadFolder();
    EXPECT_EQ(QFileInfo(QFileInfo(seenPath).absolutePath()).absolutePath(), privateFolder);
    EXPECT_TRUE(QFileInfo(seenPath).absolutePath().section(u'/', -1).startsWith(QString(kFolderPrefix)));
    EXPECT_EQ(QFileInfo(seenPath).fileName(), u"content.webp");
    EXPECT_TRUE(S_ISDIR(folderMode));
    EXPECT_EQ(folderMode & 0777, 0700u);
    EXPECT_TRUE(S_ISREG(fileMode));
    EXPECT_EQ(fileMode & 0777, 0600u);
    EXPECT_FALSE(QFileInfo::exists(seenPath));
    EXPECT_TRUE(exportFolders(privateFolder).isEmpty());
}

// The whole road against the fake service: the account's state, its lease,
// the real desktop host channel saving into Downloads/Vesk.
class SaveAppMediaSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        ASSERT_TRUE(dir.isValid());
        downloads = dir.filePath(u"Downloads"_qs);
        ASSERT_TRUE(QDir().mkpath(downloads));
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        AppStateServices services;
        services.preferences = std::make_shared<InMemoryPreferencesStore>();
        services.secureStore = std::make_shared<InMemorySecureStore>();
        services.api.baseUrl = u"https://api.vesk.test/api"_qs;
        services.timers = timers;
        services.clock = &clock;
        state = std::make_unique<AppState>(std::move(services));
        state->setSessionCredentials(u"token-a"_qs, u"Token"_qs, u"session-1"_qs);
        host = std::make_unique<MediaExportChannel>(messenger, MediaExportSources{
                                                                   .downloadsFolder = [this] { return downloads; },
                                                                   .openFile = [](const QString&) { return false; },
                                                               });
    }

    TaskProbe<std::optional<ExportedMediaFile>> save(const QString& source, const QString& mime = {},
                                                     const QString& name = {})
    {
        return TaskProbe<std::optional<ExportedMediaFile>>(saveAppMediaSource(state.get(), exporter, source, mime, name));
    }

    void expectNoExportFolder() const
    {
        EXPECT_TRUE(exportFolders(privateDownloadFolder()).isEmpty());
        EXPECT_TRUE(exportFolders(QDir::tempPath()).isEmpty()) << "nothing in the shared temporary folder";
    }

    QTemporaryDir dir;
    QString downloads;
    FakeService service;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    std::unique_ptr<AppState> state;
    BinaryMessenger messenger;
    std::unique_ptr<MediaExportChannel> host;
    QStringList remoteAsked;
    DeviceMediaExporter exporter{{.messenger = &messenger,
                                  .clock = &clock,
                                  .remoteMediaFiles = [this](QString url) -> QCoro::Task<std::optional<QString>> {
                                      remoteAsked.append(url);
                                      co_return std::nullopt;
                                  },
                                  .downloadsFolder = [this] { return downloads; }}};
};

TEST_F(SaveAppMediaSourceTest, AScopedVideoLandsInDownloadsVeskThroughTheHostChannel)
{
    service.on("GET", kVideoPath, ScriptedResponse::text(200, "mp4 bytes", "application/octet-stream"));
    auto saving = save(u"https://api.vesk.test"_qs + kVideoPath, u"video/mp4"_qs, u"Выпуск 3.mov"_qs);
    ASSERT_TRUE(saving.wait());
    ASSERT_FALSE(saving.failed()) << saving.errorText().toStdString();
    ASSERT_TRUE(saving.value().has_value());
    EXPECT_EQ(saving.value()->name, u"Выпуск 3.mp4");
    EXPECT_EQ(QFileInfo(saving.value()->uri).absolutePath(), QDir(downloads).filePath(u"Vesk"_qs));
    QFile saved(saving.value()->uri);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "mp4 bytes");
    ASSERT_EQ(service.requestsTo(kVideoPath).size(), 1);
    EXPECT_EQ(service.requestsTo(kVideoPath).first().headers.value("authorization"), "Token token-a");
    expectNoExportFolder();
    EXPECT_EQ(state->api()->mediaPlaybackPriority().activeForegroundReads(), 0);

    // Without the caller's word an octet stream is no video.
    auto refused = save(u"https://api.vesk.test"_qs + kVideoPath);
    ASSERT_TRUE(refused.wait());
    EXPECT_EQ(refused.errorText(), u"Bad state: media_export_unavailable");
    expectNoExportFolder();
}

TEST_F(SaveAppMediaSourceTest, AScopedImageIsAskedForAtItsOriginalSize)
{
    service.on("GET", kImagePath, ScriptedResponse::text(200, "png bytes", "image/png"));
    auto saving = save(u"https://api.vesk.test"_qs + kImagePath + u"?rendition=display"_qs);
    ASSERT_TRUE(saving.wait());
    ASSERT_FALSE(saving.failed()) << saving.errorText().toStdString();
    ASSERT_EQ(service.requestsTo(kImagePath).size(), 1);
    EXPECT_FALSE(service.requestsTo(kImagePath).first().query.hasQueryItem(u"rendition"_qs));
    EXPECT_EQ(saving.value()->name, u"vesk-photo-1800000000000.png");
    expectNoExportFolder();
}

TEST_F(SaveAppMediaSourceTest, StatusesAndFailuresLeaveNothingBehind)
{
    ScriptedResponse partial = ScriptedResponse::text(206, "part", "video/mp4");
    service.enqueue("GET", kVideoPath, partial);
    service.enqueue("GET", kVideoPath, ScriptedResponse::text(304, "", "video/mp4"));
    service.enqueue("GET", kVideoPath, ScriptedResponse::cutMidBody(QByteArray(4096, 'v'), 1000));
    for (const char* expected : {"media_export_unavailable", "media_export_unavailable", ""}) {
        auto saving = save(u"https://api.vesk.test"_qs + kVideoPath, u"video/mp4"_qs);
        ASSERT_TRUE(saving.wait());
        EXPECT_TRUE(saving.failed()) << expected;
        if (*expected) {
            EXPECT_EQ(saving.errorText(), u"Bad state: "_qs + QString::fromUtf8(expected));
        }
        expectNoExportFolder();
    }
    EXPECT_TRUE(QDir(QDir(downloads).filePath(u"Vesk"_qs)).isEmpty());

    state.reset();
    auto unscoped = TaskProbe<std::optional<ExportedMediaFile>>(
        saveAppMediaSource(nullptr, exporter, u"https://api.vesk.test"_qs + kVideoPath));
    ASSERT_TRUE(unscoped.wait());
    EXPECT_EQ(unscoped.errorText(), u"Bad state: Missing media account scope");
}

TEST_F(SaveAppMediaSourceTest, OtherSourcesGoStraightToTheExporter)
{
    const QString local = dir.filePath(u"clip.mp4"_qs);
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("local");
    file.close();
    for (const QString& source : {local, QUrl::fromLocalFile(local).toString()}) {
        auto saving = save(source, {}, u"Мой клип.mp4"_qs);
        ASSERT_TRUE(saving.wait());
        ASSERT_FALSE(saving.failed()) << saving.errorText().toStdString();
        ASSERT_TRUE(saving.value().has_value()) << source.toStdString();
        EXPECT_TRUE(saving.value()->name.startsWith(u"Мой клип"));
    }
    auto remote = save(u"https://media.vesk.test/public/a.jpg"_qs, u"image/jpeg"_qs);
    ASSERT_TRUE(remote.wait());
    EXPECT_EQ(remoteAsked, QStringList({u"https://media.vesk.test/public/a.jpg"_qs}));
    EXPECT_TRUE(service.requests().isEmpty()) << "no source went to the service";
}

// A trusted public video: the exporter fetches it through the public media
// cache from nginx and the host channel saves it; the service is not asked.
TEST_F(SaveAppMediaSourceTest, ATrustedPublicVideoComesThroughTheMediaCache)
{
    NginxPeer media(NginxPeer::Options{.host = u"media.vesk.test"_qs});
    QString error;
    ASSERT_TRUE(media.start(&error)) << error.toStdString();
    const QByteArray body(200'000, 'm');
    ASSERT_TRUE(media.writeFile(u"v/release.mp4"_qs, body));
    MediaRuntime::Options options;
    options.secureStore = std::make_shared<InMemorySecureStore>();
    options.timers = timers.get();
    options.clock = &clock;
    options.base = dir.filePath(u"cache"_qs);
    MediaRuntime runtime(std::move(options));
    const DeviceMediaExporter cached({.messenger = &messenger,
                                      .clock = &clock,
                                      .remoteMediaFiles = runtime.remoteMediaFiles(),
                                      .downloadsFolder = [this] { return downloads; }});
    TaskProbe<std::optional<ExportedMediaFile>> saving(
        saveAppMediaSource(state.get(), cached, u"https://media.vesk.test/v/release.mp4"_qs, u"video/mp4"_qs));
    ASSERT_TRUE(saving.wait());
    ASSERT_FALSE(saving.failed()) << saving.errorText().toStdString();
    ASSERT_TRUE(saving.value().has_value());
    EXPECT_EQ(saving.value()->name, u"release.mp4");
    EXPECT_EQ(QFileInfo(saving.value()->uri).absolutePath(), QDir(downloads).filePath(u"Vesk"_qs));
    QFile saved(saving.value()->uri);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), body);
    EXPECT_TRUE(service.requests().isEmpty());
    expectNoExportFolder();
}

} // namespace
} // namespace vesk::test
