#include "core/media/cache/app_media_cache.h"

#include "core/api/http/http_client.h"
#include "core/api/http/http_overrides.h"

#include "core/media/cache/decoded_image_cache.h"
#include "core/media/cache/media_cache_files.h"
#include "core/media/cache/media_runtime.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/media/media_download_gate.h"
#include "core/media/playback/feed_preview_coordinator.h"
#include "core/storage/storage_io_error.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/manual_frame_clock.h"
#include "core/util/clock.h"
#include "core/util/instant.h"
#include "core/util/sha256.h"
#include "tests/support/fake_service.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesk {
namespace {

using test::RecordedRequest;
using test::ScriptedResponse;
using test::waitUntil;

class CountingDecodedImages final : public DecodedImageCache {
public:
    void clear() override { ++clears; }
    int clears = 0;
};

// The cache over a private folder, fake timers and the shared gate.
class MediaCacheFixture : public ::testing::Test {
protected:
    MediaCacheFixture()
        : m_clock(Instant::fromDateTime(QDateTime::currentDateTimeUtc()), 1'000'000), m_timers(m_clock), m_gate(4)
    {
        makeCache();
    }

    void makeCache(qint64 pruneLimit = AppMediaCache::kDefaultPruneLimit)
    {
        AppMediaCache::Options options;
        options.gate = &m_gate;
        options.timers = &m_timers;
        options.clock = &m_clock;
        options.decodedImages = &m_decoded;
        options.base = m_dir.path();
        options.pruneLimit = pruneLimit;
        m_cache = std::make_unique<AppMediaCache>(std::move(options));
    }

    [[nodiscard]] QString root() const { return m_dir.path() + QStringLiteral("/vesk_media_cache"); }
    [[nodiscard]] QStringList rootEntries() const
    {
        return QDir(root()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    std::optional<QString> fetch(const QString& url, bool prefetch = false)
    {
        return blockingWait(m_cache->fileForUrl(url, prefetch));
    }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    FakeTimerSource m_timers;
    MediaDownloadGate m_gate;
    CountingDecodedImages m_decoded;
    std::unique_ptr<AppMediaCache> m_cache;
};

class MediaCacheOverNginx : public MediaCacheFixture {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_media.start(&error)) << error.toStdString();
        ASSERT_TRUE(m_web.start(&error)) << error.toStdString();
    }

    test::NginxPeer m_media{test::NginxPeer::Options{.host = QStringLiteral("media.vesk.test")}};
    test::NginxPeer m_web{test::NginxPeer::Options{.host = QStringLiteral("web.vesk.test")}};
};

TEST_F(MediaCacheOverNginx, TwoCallersOfOneUrlShareOneDownload)
{
    const QByteArray body = QByteArray(300000, 'j');
    ASSERT_TRUE(m_media.writeFile(QStringLiteral("img/a.jpg"), body));
    const QString url = QStringLiteral("https://media.vesk.test/img/a.jpg");
    QSignalSpy changed(m_cache.get(), &AppMediaCache::changed);
    test::TaskProbe<std::optional<QString>> first(m_cache->fileForUrl(url));
    test::TaskProbe<std::optional<QString>> second(m_cache->fileForUrl(QStringLiteral("  ") + url, true));
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    ASSERT_TRUE(first.value());
    EXPECT_EQ(first.value(), second.value());
    EXPECT_EQ(*first.value(), root() + QLatin1Char('/') + sha256Hex(url) + QStringLiteral(".jpg"));
    EXPECT_EQ(test::fileContent(*first.value()), body);
    EXPECT_EQ(test::fileMode(root()), 0700u);
    EXPECT_EQ(test::fileMode(*first.value()), 0600u);
    EXPECT_EQ(changed.count(), 1);
    // Served from disk afterwards.
    EXPECT_EQ(fetch(url), first.value());
    ASSERT_TRUE(m_media.waitForLogEntries(1));
    const QList<test::NginxLogEntry> log = m_media.accessLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.front().uri, QByteArray("/img/a.jpg"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(root() + QLatin1Char('/') + sha256Hex(url) + QStringLiteral(".json")); }));
    const QByteArray sidecar = test::fileContent(root() + QLatin1Char('/') + sha256Hex(url) + QStringLiteral(".json"));
    EXPECT_TRUE(sidecar.startsWith("{\"size\":300000,\"kind\":\"image\",\"accessed_at\":\"")) << sidecar.toStdString();
    EXPECT_EQ(media_cache::sidecarAccessedAt(sidecar), m_clock.now().micros());
    EXPECT_EQ(blockingWait(m_cache->stats()), (AppMediaCacheStats{300000, 300000, 0, 0, 1}));
}

TEST_F(MediaCacheOverNginx, StreamsAndUntrustedUrlsSendNothing)
{
    const char* urls[] = {"https://media.vesk.test/live/index.m3u8", "https://media.vesk.test/live/MANIFEST.MPD",
                          "http://media.vesk.test/img/a.jpg", "https://evil.example/img/a.jpg", "not a url"};
    for (const char* url : urls) {
        EXPECT_FALSE(fetch(QString::fromLatin1(url))) << url;
        EXPECT_FALSE(blockingWait(m_cache->imageBytesForUrl(QString::fromLatin1(url)))) << url;
    }
    EXPECT_TRUE(m_media.accessLog().isEmpty());
}

TEST_F(MediaCacheOverNginx, AMissingFileIsFetchedFromTheMirrorAndTheMirrorGoesFirstFor120s)
{
    ASSERT_TRUE(m_web.writeFile(QStringLiteral("api/media/public/img/b.png"), QByteArray(1000, 'p')));
    ASSERT_TRUE(m_web.writeFile(QStringLiteral("api/media/public/img/c.png"), QByteArray(2000, 'c')));
    const std::optional<QString> file = fetch(QStringLiteral("https://media.vesk.test/img/b.png"));
    ASSERT_TRUE(file);
    EXPECT_EQ(test::fileContent(*file).size(), 1000);
    ASSERT_TRUE(m_media.waitForLogEntries(1));
    EXPECT_EQ(m_media.accessLog().front().status, 404);

    ASSERT_TRUE(fetch(QStringLiteral("https://media.vesk.test/img/c.png")));
    ASSERT_TRUE(m_web.waitForLogEntries(2));
    EXPECT_EQ(m_media.accessLog().size(), 1);

    // Past the preference the host itself is asked first again.
    m_clock.advance(AppMediaCache::kMirrorPreferenceMicros + 1);
    ASSERT_TRUE(m_web.writeFile(QStringLiteral("api/media/public/img/d.png"), QByteArray(10, 'd')));
    ASSERT_TRUE(fetch(QStringLiteral("https://media.vesk.test/img/d.png")));
    ASSERT_TRUE(m_media.waitForLogEntries(2));
    EXPECT_EQ(m_media.accessLog().size(), 2);
}

TEST_F(MediaCacheOverNginx, ImageBytesStayInMemory)
{
    ASSERT_TRUE(m_media.writeFile(QStringLiteral("img/m.webp"), QByteArray(5000, 'w')));
    const std::optional<QByteArray> bytes = blockingWait(m_cache->imageBytesForUrl(QStringLiteral("https://media.vesk.test/img/m.webp")));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 5000);
    EXPECT_TRUE(rootEntries().isEmpty());
}

// Misbehaving answers from a scripted media host.
class MediaCacheOverFakeService : public MediaCacheFixture {
protected:
    void SetUp() override { ASSERT_TRUE(m_service.start()) << m_service.errorString().toStdString(); }

    static ScriptedResponse image(const QByteArray& body, const QByteArray& type = "image/jpeg")
    {
        ScriptedResponse response;
        response.body = body;
        response.headers.set("content-type", type);
        return response;
    }

    static QString mediaUrl(const QString& path) { return QStringLiteral("https://media.vesk.test") + path; }
    [[nodiscard]] QString partOf(const QString& url) const
    {
        return root() + QLatin1Char('/') + sha256Hex(url) + QStringLiteral(".jpg.part");
    }

    using Probe = test::TaskProbe<std::optional<QString>>;

    // Four downloads that take every slot of the gate and stop in their
    // bodies. Each body's 30 s budget starts a fake second after the one
    // before, so once the first expires every further second ends exactly
    // one more of them.
    void holdFourDownloads()
    {
        for (int i = 0; i < 4; ++i) {
            const QString path = QStringLiteral("/img/held%1.jpg").arg(i);
            ScriptedResponse held = image(QByteArray(100000, 'h'));
            held.hold = ScriptedResponse::Hold::InBody;
            held.holdAfterBytes = 40000;
            m_service.on("GET", path, held);
            m_held.push_back(std::make_unique<Probe>(m_cache->fileForUrl(mediaUrl(path))));
            ASSERT_TRUE(m_service.waitForHeld(i + 1));
            ASSERT_TRUE(waitUntil([&] { return QFileInfo(partOf(mediaUrl(path))).size() > 0; }));
            m_clock.advance(1'000'000);
        }
        ASSERT_EQ(m_gate.active(), 4);
        // Up to the first body's budget.
        m_clock.advance(AppMediaCache::kBodyMicros - 4'000'000 - 1);
    }

    // Answers for the downloads that wait: held before the head, so each
    // keeps the slot it was given until the end of the test.
    void scriptWaiting(std::initializer_list<const char*> paths)
    {
        for (const char* path : paths) {
            m_service.on("GET", QString::fromLatin1(path), ScriptedResponse::held(image(QByteArray(2000, 'w'))));
        }
    }

    // The paths the next `count` slots go to, one freed slot at a time.
    QStringList pathsAsSlotsFree(int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const int before = int(m_service.requests().size());
            m_clock.advance(1'000'000);
            if (!m_service.waitForRequests(before + 1)) {
                break;
            }
            paths.append(m_service.requests().at(before).path);
        }
        return paths;
    }

    test::FakeService m_service{test::FakeService::Options{.host = QStringLiteral("media.vesk.test")}};
    std::vector<std::unique_ptr<Probe>> m_held;
};

TEST_F(MediaCacheOverFakeService, BrokenBodiesLeaveNoFileAndNoPart)
{
    const QByteArray body(200000, 'b');
    ScriptedResponse empty = image({});
    ScriptedResponse shortBody = ScriptedResponse::wrongLength(body.first(1000), 200000);
    shortBody.headers.set("content-type", "image/jpeg");
    ScriptedResponse reset = ScriptedResponse::cutMidBody(body, 50000, ScriptedResponse::Cut::Reset);
    reset.headers.set("content-type", "image/jpeg");
    ScriptedResponse notFound = ScriptedResponse::text(404, "missing");
    ScriptedResponse errorPage = ScriptedResponse::text(200, "<html>error</html>", "text/html");
    ScriptedResponse json = ScriptedResponse::json(200, "{\"error\":1}");
    ScriptedResponse tooLarge = image({});
    tooLarge.contentLength = AppMediaCache::kMaxFileBytes + 1;
    tooLarge.omitContentLength = false;
    const struct {
        const char* name;
        ScriptedResponse response;
    } cases[] = {{"empty", empty},           {"shorter than declared", shortBody}, {"reset", reset},
                 {"404", notFound},          {"text/html", errorPage},             {"json", json},
                 {"declared over 180 MiB", tooLarge}};
    int index = 0;
    for (const auto& c : cases) {
        const QString path = QStringLiteral("/img/broken%1.jpg").arg(index++);
        m_service.on("GET", path, c.response);
        EXPECT_FALSE(fetch(QStringLiteral("https://media.vesk.test") + path)) << c.name;
        EXPECT_TRUE(rootEntries().isEmpty()) << c.name << ": " << rootEntries().join(u' ').toStdString();
    }
}

TEST_F(MediaCacheOverFakeService, ABodyDrippingPast30sIsDropped)
{
    ScriptedResponse slow = ScriptedResponse::dripped(QByteArray(100000, 's'), 1000, std::chrono::milliseconds(50));
    slow.headers.set("content-type", "video/mp4");
    m_service.on("GET", QStringLiteral("/video/slow.mp4"), slow);
    test::TaskProbe<std::optional<QString>> probe(m_cache->fileForUrl(QStringLiteral("https://media.vesk.test/video/slow.mp4")));
    ASSERT_TRUE(waitUntil([&] {
        const QStringList entries = rootEntries();
        return !entries.isEmpty() && QFileInfo(root() + QLatin1Char('/') + entries.front()).size() > 0;
    }));
    m_clock.advance(AppMediaCache::kBodyMicros);
    ASSERT_TRUE(probe.wait());
    EXPECT_FALSE(probe.value());
    EXPECT_TRUE(rootEntries().isEmpty());
}

TEST_F(MediaCacheOverFakeService, AnAnswerThatMayNotBeStoredRemovesTheOlderCopy)
{
    int index = 0;
    for (const char* directive : {"no-store", "private, max-age=60"}) {
        const QString path = QStringLiteral("/img/n%1.jpg").arg(index++);
        const QString url = QStringLiteral("https://media.vesk.test") + path;
        const QString media = root() + QLatin1Char('/') + sha256Hex(url) + QStringLiteral(".jpg");
        const QString sidecar = root() + QLatin1Char('/') + sha256Hex(url) + QStringLiteral(".json");
        m_service.enqueue("GET", path, image("first copy"));
        ASSERT_TRUE(fetch(url)) << directive;
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(sidecar); })) << directive;
        // The copy turns up empty (a lost write): the next call fetches again.
        ASSERT_TRUE(QFile::resize(media, 0));
        ScriptedResponse refused = image("second copy");
        refused.headers.set("cache-control", directive);
        m_service.enqueue("GET", path, refused);
        EXPECT_FALSE(fetch(url)) << directive;
        EXPECT_FALSE(QFile::exists(media)) << directive;
        EXPECT_FALSE(QFile::exists(sidecar)) << directive;
    }
    EXPECT_TRUE(rootEntries().isEmpty());
}

TEST_F(MediaCacheOverFakeService, ThreeRedirectsAreFollowedAndAFourthFails)
{
    m_service.on("GET", QStringLiteral("/r/1.jpg"), ScriptedResponse::redirect(302, "/r/2.jpg"));
    m_service.on("GET", QStringLiteral("/r/2.jpg"), ScriptedResponse::redirect(301, "https://media.vesk.test/r/3.jpg"));
    m_service.on("GET", QStringLiteral("/r/3.jpg"), ScriptedResponse::redirect(307, "/r/end.jpg"));
    m_service.on("GET", QStringLiteral("/r/end.jpg"), image("landed"));
    m_service.on("GET", QStringLiteral("/r/0.jpg"), ScriptedResponse::redirect(308, "/r/1.jpg"));
    m_service.on("GET", QStringLiteral("/r/http.jpg"), ScriptedResponse::redirect(302, "http://media.vesk.test/r/end.jpg"));
    m_service.on("GET", QStringLiteral("/r/away.jpg"), ScriptedResponse::redirect(302, "https://evil.example/x.jpg"));
    const std::optional<QString> landed = fetch(QStringLiteral("https://media.vesk.test/r/1.jpg"));
    ASSERT_TRUE(landed);
    EXPECT_EQ(test::fileContent(*landed), QByteArray("landed"));
    for (const char* path : {"/r/0.jpg", "/r/http.jpg", "/r/away.jpg"}) {
        EXPECT_FALSE(fetch(QStringLiteral("https://media.vesk.test") + QLatin1String(path))) << path;
    }
    EXPECT_EQ(m_service.requestsTo(QStringLiteral("/r/end.jpg")).size(), 1);
}

TEST_F(MediaCacheOverFakeService, ResetSessionDropsARunningDownloadAndItsPart)
{
    ScriptedResponse held = image(QByteArray(100000, 'h'));
    held.hold = ScriptedResponse::Hold::InBody;
    held.holdAfterBytes = 40000;
    m_service.on("GET", QStringLiteral("/img/held.jpg"), held);
    m_service.on("GET", QStringLiteral("/img/done.jpg"), image("done"));
    const std::optional<QString> done = fetch(QStringLiteral("https://media.vesk.test/img/done.jpg"));
    ASSERT_TRUE(done);
    test::TaskProbe<std::optional<QString>> probe(m_cache->fileForUrl(QStringLiteral("https://media.vesk.test/img/held.jpg")));
    ASSERT_TRUE(m_service.waitForHeld(1));
    ASSERT_TRUE(waitUntil([&] { return rootEntries().filter(QStringLiteral(".part")).size() == 1; }));
    blockingWait(m_cache->resetSession());
    EXPECT_EQ(m_decoded.clears, 1);
    EXPECT_TRUE(rootEntries().filter(QStringLiteral(".part")).isEmpty());
    m_service.releaseHeld();
    ASSERT_TRUE(probe.wait());
    EXPECT_FALSE(probe.value());
    EXPECT_TRUE(QFile::exists(*done));
    EXPECT_EQ(fetch(QStringLiteral("https://media.vesk.test/img/done.jpg")), done);
    EXPECT_TRUE(rootEntries().filter(QStringLiteral(".part")).isEmpty());
}

TEST_F(MediaCacheOverFakeService, ClearWithAnOpenPartSucceeds)
{
    ScriptedResponse held = image(QByteArray(100000, 'h'));
    held.hold = ScriptedResponse::Hold::InBody;
    held.holdAfterBytes = 40000;
    m_service.on("GET", QStringLiteral("/img/held.jpg"), held);
    m_service.on("GET", QStringLiteral("/img/done.jpg"), image("done"));
    ASSERT_TRUE(fetch(QStringLiteral("https://media.vesk.test/img/done.jpg")));
    test::TaskProbe<std::optional<QString>> probe(m_cache->fileForUrl(QStringLiteral("https://media.vesk.test/img/held.jpg")));
    ASSERT_TRUE(m_service.waitForHeld(1));
    ASSERT_TRUE(waitUntil([&] { return rootEntries().filter(QStringLiteral(".part")).size() == 1; }));
    QSignalSpy changed(m_cache.get(), &AppMediaCache::changed);
    blockingWait(m_cache->clear());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(blockingWait(m_cache->stats()), AppMediaCacheStats{});
    m_service.releaseHeld();
    ASSERT_TRUE(probe.wait());
    EXPECT_FALSE(probe.value());
    EXPECT_TRUE(rootEntries().isEmpty());
}

TEST_F(MediaCacheOverFakeService, AForegroundDownloadOvertakesQueuedPrefetchesAndRaisesItsOwn)
{
    scriptWaiting({"/img/p1.jpg", "/img/p2.jpg", "/img/f.jpg"});
    holdFourDownloads();
    Probe firstPrefetch(m_cache->fileForUrl(mediaUrl(QStringLiteral("/img/p1.jpg")), true));
    Probe secondPrefetch(m_cache->fileForUrl(mediaUrl(QStringLiteral("/img/p2.jpg")), true));
    Probe foreground(m_cache->fileForUrl(mediaUrl(QStringLiteral("/img/f.jpg"))));
    // Someone now looks at the second prefetched picture: it joins the
    // queued download and raises it.
    Probe looking(m_cache->fileForUrl(mediaUrl(QStringLiteral("/img/p2.jpg"))));
    EXPECT_EQ(m_gate.waiting(), 3);
    EXPECT_EQ(m_service.requests().size(), 4);
    EXPECT_EQ(pathsAsSlotsFree(3), (QStringList{QStringLiteral("/img/p2.jpg"), QStringLiteral("/img/f.jpg"),
                                                 QStringLiteral("/img/p1.jpg")}));
    m_service.releaseHeld();
    for (const Probe* probe : {&firstPrefetch, &secondPrefetch, &foreground, &looking}) {
        ASSERT_TRUE(probe->wait());
        ASSERT_TRUE(probe->value());
        EXPECT_EQ(test::fileContent(*probe->value()).size(), 2000);
    }
    EXPECT_EQ(secondPrefetch.value(), looking.value());
    EXPECT_EQ(m_service.requestsTo(QStringLiteral("/img/p2.jpg")).size(), 1);
    for (const auto& held : m_held) {
        ASSERT_TRUE(held->wait());
    }
    EXPECT_EQ(m_gate.active(), 0);
}

TEST_F(MediaCacheOverFakeService, AForegroundCallRefusedForItsFolderDoesNotRaiseALaterPrefetch)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), root()));
    EXPECT_FALSE(fetch(mediaUrl(QStringLiteral("/img/x.jpg"))));
    ASSERT_TRUE(QFile::remove(root()));
    scriptWaiting({"/img/x.jpg", "/img/y.jpg"});
    holdFourDownloads();
    Probe earlier(m_cache->fileForUrl(mediaUrl(QStringLiteral("/img/y.jpg")), true));
    Probe later(m_cache->fileForUrl(mediaUrl(QStringLiteral("/img/x.jpg")), true));
    // Two prefetches keep their order.
    EXPECT_EQ(pathsAsSlotsFree(2), (QStringList{QStringLiteral("/img/y.jpg"), QStringLiteral("/img/x.jpg")}));
    m_service.releaseHeld();
    ASSERT_TRUE(earlier.wait());
    ASSERT_TRUE(later.wait());
    EXPECT_TRUE(later.value());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(MediaCacheOverFakeService, TheClientSendsOnlyAcceptAndKeepsFourConnectionsToAHost)
{
    std::optional<HttpClientOptions> asked;
    MediaDownloadGate wide(8);
    AppMediaCache::Options options;
    options.gate = &wide;
    options.timers = &m_timers;
    options.clock = &m_clock;
    options.base = m_dir.path();
    options.clientFactory = [&asked](const HttpClientOptions& given) {
        asked = given;
        return createHttpClient(given);
    };
    m_cache = std::make_unique<AppMediaCache>(std::move(options));
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < 6; ++i) {
        const QString path = QStringLiteral("/img/c%1.jpg").arg(i);
        ScriptedResponse held = image(QByteArray(3000, 'c'));
        held.hold = ScriptedResponse::Hold::BeforeHead;
        m_service.on("GET", path, held);
        probes.push_back(std::make_unique<Probe>(m_cache->fileForUrl(mediaUrl(path))));
    }
    ASSERT_TRUE(m_service.waitForHeld(4));
    // The two others wait for a connection, not for the gate.
    EXPECT_EQ(wide.active(), 6);
    EXPECT_FALSE(waitUntil([&] { return m_service.requests().size() > 4; }, std::chrono::milliseconds(1500)));
    EXPECT_EQ(m_service.maxOpenConnections(), 4);
    m_service.releaseHeld();
    ASSERT_TRUE(m_service.waitForHeld(2));
    m_service.releaseHeld();
    for (const auto& probe : probes) {
        ASSERT_TRUE(probe->wait());
        EXPECT_TRUE(probe->value());
    }
    EXPECT_LE(m_service.maxOpenConnections(), 4);
    ASSERT_EQ(m_service.requests().size(), 6);
    for (const RecordedRequest& request : m_service.requests()) {
        QList<QByteArray> names;
        for (const auto& [name, value] : request.headers.entries()) {
            names.append(name.toLower());
        }
        EXPECT_EQ(names, (QList<QByteArray>{"host", "accept"})) << request.path.toStdString();
        EXPECT_EQ(request.header("accept"), QByteArray("*/*"));
    }
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->connectTimeoutMicros, 12'000'000);
    EXPECT_EQ(asked->idleTimeoutMicros, 30'000'000);
    EXPECT_EQ(asked->maxConnectionsPerHost, 4);
}

TEST_F(MediaCacheFixture, DestroyingTheCacheWhileLoadsWaitForASlotEndsThem)
{
    for (int i = 0; i < m_gate.limit(); ++i) {
        blockingWait(m_gate.acquire({}));
    }
    test::TaskProbe<std::optional<QByteArray>> image(
        m_cache->imageBytesForUrl(QStringLiteral("https://media.vesk.test/img/waiting.jpg")));
    test::TaskProbe<std::optional<QString>> file(m_cache->fileForUrl(QStringLiteral("https://media.vesk.test/img/waiting.mp4")));
    ASSERT_EQ(m_gate.waiting(), 2);
    m_cache.reset();
    m_gate.release();
    m_gate.release();
    ASSERT_TRUE(image.wait());
    ASSERT_TRUE(file.wait());
    EXPECT_FALSE(image.failed());
    EXPECT_FALSE(image.value());
    EXPECT_FALSE(file.value());
    EXPECT_EQ(m_gate.active(), 2);
    m_gate.release();
    m_gate.release();
    EXPECT_EQ(m_gate.active(), 0);
    EXPECT_TRUE(rootEntries().isEmpty());
}

TEST_F(MediaCacheFixture, ClearFailsWhenMediaFilesStay)
{
    ASSERT_TRUE(m_cache->rootFolder());
    // A mount point cannot be removed (the test has its own mount
    // namespace): what stays is reported, without a notification.
    QTemporaryDir elsewhere;
    const QString stuck = root() + QStringLiteral("/stuck");
    ASSERT_TRUE(QDir().mkpath(stuck));
    ASSERT_EQ(::mount(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(stuck).constData(), nullptr,
                      MS_BIND, nullptr),
              0)
        << std::strerror(errno);
    test::writeFile(root() + QStringLiteral("/a.jpg"), "x");
    QSignalSpy changed(m_cache.get(), &AppMediaCache::changed);
    const qint64 before = m_cache->generation();
    QString message;
    QString path = QStringLiteral("unset");
    try {
        blockingWait(m_cache->clear());
    } catch (const StorageIoError& error) {
        message = error.message();
        path = error.path();
    }
    ::umount(QFile::encodeName(stuck).constData());
    EXPECT_EQ(message, QStringLiteral("Some cached media files are still in use"));
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m_cache->generation(), before + 1);
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/a.jpg")));
}

TEST_F(MediaCacheFixture, PruneEvictsTheOldestAccessAndFallsBackToTheModificationTime)
{
    makeCache(2500);
    ASSERT_TRUE(m_cache->rootFolder());
    const qint64 now = m_clock.now().micros();
    const struct {
        const char* name;
        std::optional<qint64> accessedAgoSeconds; // none: a broken sidecar
        qint64 modifiedAgoSeconds;
    } files[] = {{"aaaa.jpg", 100, 0}, {"bbbb.mp4", 10, 0}, {"cccc.bin", std::nullopt, 1000000000}, {"dddd.png", 50, 0}};
    for (const auto& f : files) {
        const QString path = test::writeFile(root() + QLatin1Char('/') + QLatin1String(f.name), QByteArray(1000, 'f'));
        const QString sidecar = root() + QLatin1Char('/') + media_cache::sidecarNameFor(QLatin1String(f.name));
        test::writeFile(sidecar, f.accessedAgoSeconds ? media_cache::sidecarBytes(1000, media_cache::MediaKind::Other,
                                                                                  now - *f.accessedAgoSeconds * 1000000)
                                                      : QByteArray("not json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-f.modifiedAgoSeconds),
                                     QFileDevice::FileModificationTime));
    }
    test::writeFile(root() + QStringLiteral("/eeee.jpg.part"), QByteArray(5000, 'p'));
    const std::optional<std::vector<media_cache::PruneVictim>> victims = media_cache::pruneVictims(root(), 2500);
    ASSERT_TRUE(victims);
    ASSERT_EQ(victims->size(), 2u);
    // The broken sidecar's file was modified long ago: it goes first.
    EXPECT_EQ((*victims)[0].mediaName, QStringLiteral("cccc.bin"));
    EXPECT_EQ((*victims)[1].mediaName, QStringLiteral("aaaa.jpg"));
    EXPECT_EQ(media_cache::folderStats(root()), (AppMediaCacheStats{4000, 2000, 1000, 1000, 4}));
}

TEST_F(MediaCacheOverNginx, PruneAfterADownloadKeepsTheNewestFile)
{
    makeCache(150000);
    ASSERT_TRUE(m_media.writeFile(QStringLiteral("img/old.jpg"), QByteArray(100000, 'o')));
    ASSERT_TRUE(m_media.writeFile(QStringLiteral("img/new.jpg"), QByteArray(100000, 'n')));
    const std::optional<QString> old = fetch(QStringLiteral("https://media.vesk.test/img/old.jpg"));
    ASSERT_TRUE(old);
    blockingWait(m_cache->waitForPrune());
    m_clock.advance(10'000'000);
    QSignalSpy changed(m_cache.get(), &AppMediaCache::changed);
    const std::optional<QString> fresh = fetch(QStringLiteral("https://media.vesk.test/img/new.jpg"));
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 2; }));
    blockingWait(m_cache->waitForPrune());
    EXPECT_TRUE(QFile::exists(*fresh));
    EXPECT_FALSE(QFile::exists(*old));
}

TEST_F(MediaCacheFixture, ARootThatIsALinkIsRefused)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), root()));
    EXPECT_FALSE(m_cache->rootFolder());
    EXPECT_FALSE(fetch(QStringLiteral("https://media.vesk.test/img/a.jpg")));
    blockingWait(m_cache->resetSession());
    EXPECT_EQ(blockingWait(m_cache->stats()), AppMediaCacheStats{});
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(MediaCacheFixture, ARootOfAnotherUserIsRefused)
{
    // Another user planted a file under the name a trusted URL would get.
    const QString url = QStringLiteral("https://media.vesk.test/img/planted.jpg");
    ASSERT_TRUE(QDir().mkdir(root()));
    const QString planted = test::writeFile(root() + QLatin1Char('/') + sha256Hex(url) + QStringLiteral(".jpg"), "planted");
    if (::chown(QFile::encodeName(root()).constData(), 65534, 65534) != 0) {
        std::cout << "skipped (cannot arrange): a folder of another user" << std::endl;
        return;
    }
    EXPECT_FALSE(m_cache->rootFolder());
    EXPECT_FALSE(m_cache->cachedFileForUrl(url));
    EXPECT_FALSE(fetch(url));
    EXPECT_FALSE(blockingWait(m_cache->imageBytesForUrl(url)));
    EXPECT_EQ(blockingWait(m_cache->stats()), AppMediaCacheStats{});
    blockingWait(m_cache->resetSession());
    blockingWait(m_cache->clear());
    EXPECT_EQ(rootEntries(), QStringList{QFileInfo(planted).fileName()});
    EXPECT_EQ(test::fileContent(planted), QByteArray("planted"));
}

TEST(MediaCacheNames, KeysExtensionsAndKinds)
{
    const struct {
        const char* path;
        const char* extension;
        media_cache::MediaKind kind;
    } cases[] = {{"/a/B.JPG", ".jpg", media_cache::MediaKind::Image},
                 {"/a/b.jpeg", ".jpeg", media_cache::MediaKind::Image},
                 {"/a/b.webm", ".webm", media_cache::MediaKind::Video},
                 {"/shorts/123", ".mp4", media_cache::MediaKind::Other},
                 {"/video/abc", ".mp4", media_cache::MediaKind::Other},
                 {"/files/doc", ".bin", media_cache::MediaKind::Other}};
    for (const auto& c : cases) {
        EXPECT_EQ(media_cache::extensionFor(QString::fromLatin1(c.path)), QLatin1String(c.extension)) << c.path;
        EXPECT_EQ(media_cache::kindFor(QString::fromLatin1(c.path)), c.kind) << c.path;
    }
    EXPECT_EQ(media_cache::sidecarNameFor(QStringLiteral("abc.jpg")), QStringLiteral("abc.json"));
    EXPECT_FALSE(media_cache::sidecarAccessedAt("[1]"));
    EXPECT_FALSE(media_cache::sidecarAccessedAt("{\"accessed_at\":5}"));
    EXPECT_FALSE(media_cache::sidecarAccessedAt("{\"accessed_at\":\"yesterday\"}"));
}

} // namespace
} // namespace vesk

namespace vesk {
namespace {

TEST_F(MediaCacheOverNginx, TheRuntimeHandsTheExporterCachedRemoteFiles)
{
    ASSERT_TRUE(m_media.writeFile(QStringLiteral("img/export.png"), QByteArray(4000, 'e')));
    MediaRuntime runtime(MediaRuntime::Options{std::make_shared<InMemorySecureStore>(), &m_timers, &m_clock, nullptr,
                                               m_dir.path() + QStringLiteral("/runtime")});
    CountingDecodedImages decoded;
    runtime.setDecodedImageCache(&decoded);
    const DeviceMediaExporter::RemoteMediaFiles files = runtime.remoteMediaFiles();
    const std::optional<QString> file = blockingWait(files(QStringLiteral("https://media.vesk.test/img/export.png")));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->startsWith(m_dir.path() + QStringLiteral("/runtime/vesk_media_cache/")));
    EXPECT_EQ(test::fileContent(*file).size(), 4000);
    EXPECT_FALSE(blockingWait(files(QStringLiteral("https://api.vesk.test/api/content-media/posts/1/original"))));
    blockingWait(runtime.mediaCache().resetSession());
    EXPECT_EQ(decoded.clears, 1);
    EXPECT_EQ(runtime.publicationMediaDownloadGate().limit(), 4);
}

// A runtime given no timers runs the cache's budgets on its own.
TEST_F(MediaCacheOverNginx, ARuntimeWithoutTimersDownloadsOnItsOwn)
{
    ASSERT_TRUE(m_media.writeFile(QStringLiteral("img/own.jpg"), QByteArray(5000, 'o')));
    auto runtime = std::make_unique<MediaRuntime>(MediaRuntime::Options{
        .secureStore = std::make_shared<InMemorySecureStore>(), .base = m_dir.path() + QStringLiteral("/own")});
    EXPECT_EQ(runtime->timers(), nullptr);
    const std::optional<QString> file =
        blockingWait(runtime->mediaCache().fileForUrl(QStringLiteral("https://media.vesk.test/img/own.jpg")));
    ASSERT_TRUE(file);
    EXPECT_EQ(test::fileContent(*file).size(), 5000);
    runtime.reset();
}

// The window's frame clock given to the runtime paces the preview passes:
// none runs before the frame has ended, when the views have laid out.
TEST(MediaRuntimeFrames, PreviewPassesWaitForTheFrameTheyWereGiven)
{
    QTemporaryDir folder;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    ManualFrameClock frames;
    FeedPreviewHandle handle;
    handle.isEligible = [] { return true; };
    handle.isRouteCurrent = [] { return true; };
    handle.rect = [] { return std::optional<QRectF>(QRectF(0, 0, 400, 300)); };
    handle.viewport = [] { return QRectF(0, 0, 400, 800); };
    MediaRuntime runtime(MediaRuntime::Options{.secureStore = std::make_shared<InMemorySecureStore>(),
        .timers = &timers,
        .clock = &clock,
        .base = folder.path(),
        .frames = &frames});
    FeedPreviewCoordinator& previews = runtime.feedPreviews();
    previews.registerHandle(&handle);
    ASSERT_TRUE(previews.scheduled());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(previews.scheduled()) << "no pass before the frame";
    EXPECT_EQ(previews.active(), nullptr);
    EXPECT_EQ(frames.pendingCount(), 1);
    frames.endFrame();
    EXPECT_FALSE(previews.scheduled());
    EXPECT_EQ(previews.active(), &handle);
    previews.unregisterHandle(&handle);
}

} // namespace
} // namespace vesk
