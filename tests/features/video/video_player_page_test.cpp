#include "features/video/video_player_page_state.h"

#include "core/media/cache/media_runtime.h"
#include "core/media/testing/fake_video_backend.h"
#include "core/models/vesk_item.h"
#include "core/state/app_state.h"
#include "core/state/app_state_services.h"
#include "core/state/media_cache/app_state_media_caches.h"
#include "core/state/security/moderation_rights.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/one_shot.h"
#include "core/util/clock.h"
#include "core/json/json_parser.h"
#include "engine/binary_messenger.h"
#include "engine/host_channel_names.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "shared/snack/app_snack_bars.h"
#include "shared/testing/fake_ui_host.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace vesk::test {
namespace {

constexpr qint64 kSecond = 1'000'000;
const QString kVideo = u"https://media.vesk.test/v/release.mp4"_qs;

class RuntimeCaches final : public AppStateMediaCaches {
public:
    explicit RuntimeCaches(MediaRuntime& runtime) : m_runtime(runtime) {}
    QCoro::Task<void> resetSession() override { co_return; }
    QCoro::Task<void> clearPostImageAccount(QString) override { co_return; }
    MediaRuntime* mediaRuntime() override { return &m_runtime; }

private:
    MediaRuntime& m_runtime;
};

RouteRequest namedRoute(const QString& name, RouteKind kind = RouteKind::Page)
{
    RouteRequest request;
    request.name = name;
    request.kind = kind;
    return request;
}

CreatorChannelPostItem post(CreatorChannelPostItem::Fields fields = {})
{
    if (fields.id.isEmpty()) {
        fields.id = u"rel-7"_qs;
    }
    if (fields.videoUrl.isEmpty()) {
        fields.videoUrl = kVideo;
    }
    fields.title = u"Выпуск 7"_qs;
    fields.releaseType = u"video"_qs;
    return CreatorChannelPostItem(std::move(fields));
}

// The fake backend whose player creation can be held: the page is closed
// while its video is still opening.
class HeldCreateBackend final : public VideoPlayerBackend {
public:
    explicit HeldCreateBackend(FakeVideoBackend& inner) : m_inner(inner) {}
    void release() { m_gate.complete(); }
    [[nodiscard]] bool waiting() const { return m_waiting; }

    QCoro::Task<VideoOutcome> init() override { return m_inner.init(); }
    QCoro::Task<VideoResult<std::optional<int>>> create(VideoDataSource source) override
    {
        m_waiting = true;
        auto gate = m_gate.wait();
        co_await std::move(gate);
        auto creating = m_inner.create(std::move(source));
        co_return co_await std::move(creating);
    }
    QCoro::Task<VideoOutcome> play(int id) override { return m_inner.play(id); }
    QCoro::Task<VideoOutcome> pause(int id) override { return m_inner.pause(id); }
    QCoro::Task<VideoOutcome> seek(int id, qint64 micros) override { return m_inner.seek(id, micros); }
    QCoro::Task<VideoOutcome> setVolume(int id, double volume) override { return m_inner.setVolume(id, volume); }
    QCoro::Task<VideoOutcome> setSpeed(int id, double speed) override { return m_inner.setSpeed(id, speed); }
    QCoro::Task<VideoOutcome> setLooping(int id, bool looping) override { return m_inner.setLooping(id, looping); }
    QCoro::Task<VideoOutcome> setMixWithOthers(bool mix) override { return m_inner.setMixWithOthers(mix); }
    QCoro::Task<VideoResult<qint64>> position(int id) override { return m_inner.position(id); }
    QCoro::Task<void> dispose(int id) override { return m_inner.dispose(id); }
    std::shared_ptr<VideoEventStream> events(int id) override { return m_inner.events(id); }
    VideoView view(int id) override { return m_inner.view(id); }

private:
    FakeVideoBackend& m_inner;
    OneShot<> m_gate;
    bool m_waiting = false;
};

// The page's state over a real account state (its progress saves reach the
// fake service), the scriptable player backend and fake timers.
class VideoPlayerPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        service.on("POST", u"/api/video/rel-7/progress/"_qs, ScriptedResponse::json(200, "{}"));
        MediaRuntime::Options media;
        media.secureStore = std::make_shared<InMemorySecureStore>();
        media.timers = timers.get();
        media.clock = &clock;
        media.base = folder.path();
        media.videoBackend = &backend;
        runtime = std::make_unique<MediaRuntime>(std::move(media));
        AppStateServices services;
        services.preferences = std::make_shared<InMemoryPreferencesStore>();
        services.secureStore = std::make_shared<InMemorySecureStore>();
        services.api.baseUrl = u"https://api.vesk.test/api"_qs;
        services.timers = timers;
        services.clock = &clock;
        services.mediaCaches = std::make_shared<RuntimeCaches>(*runtime);
        state = std::make_unique<AppState>(std::move(services));
        state->setSessionCredentials(u"token-a"_qs, u"Token"_qs, u"session-1"_qs);
        TolvaneUser::Fields viewer;
        viewer.id = u"viewer-1"_qs;
        state->setUser(TolvaneUser(viewer));
        pageRoute = host.push(namedRoute(u"video-player"_qs));
    }

    std::unique_ptr<VideoPlayerPageState> open(CreatorChannelPostItem item = post())
    {
        VideoPlayerPageServices services;
        services.state = state.get();
        services.timers = timers.get();
        services.clock = &clock;
        services.host = &host;
        services.route = pageRoute;
        services.copyLink = [this](const QString& link) { copied.append(link); };
        services.routes.reportSheet = [](const ContentReportTarget& target) {
            RouteRequest request = namedRoute(u"ContentReportSheet"_qs, RouteKind::Sheet);
            request.properties = {{u"kind"_qs, target.kind}, {u"id"_qs, target.id}};
            return request;
        };
        return std::make_unique<VideoPlayerPageState>(std::move(item), std::move(services));
    }

    // Opened, initialised with a minute of video, playing.
    std::unique_ptr<VideoPlayerPageState> playing()
    {
        auto page = open();
        page->start();
        EXPECT_TRUE(waitUntil([&] { return backend.playerCount() == 1; }));
        backend.emitEvent(1, {.kind = VideoEventKind::Initialised, .durationMicros = 60 * kSecond, .size = QSize(1920, 1080)});
        EXPECT_TRUE(waitUntil([&] { return page->controller() != nullptr; }));
        backend.emitEvent(1, {.kind = VideoEventKind::PlayingChanged, .playing = true});
        return page;
    }

    void tick(int samples)
    {
        for (int i = 0; i < samples; ++i) {
            clock.advance(VideoPlayerPageState::kSampleMicros);
        }
    }

    QList<JsonObject> progressBodies() const
    {
        QList<JsonObject> bodies;
        for (const RecordedRequest& request : service.requestsTo(u"/api/video/rel-7/progress/"_qs)) {
            bodies.append(parseJson(request.body).toObject());
        }
        return bodies;
    }

    QTemporaryDir folder;
    FakeService service;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    FakeVideoBackend backend{clock};
    std::unique_ptr<MediaRuntime> runtime;
    std::unique_ptr<AppState> state;
    FakeUiHost host;
    RouteId pageRoute = 0;
    QStringList copied;
};

TEST_F(VideoPlayerPageTest, OnlyUnbrokenQualifyingPlaybackCountsAndTheViewIsSavedOnce)
{
    auto page = playing();
    backend.emitEvent(1, {.kind = VideoEventKind::BufferingStarted});
    tick(20);
    EXPECT_EQ(page->watchedMs(), 0) << "buffering counts nothing";
    backend.emitEvent(1, {.kind = VideoEventKind::BufferingEnded});
    backend.emitEvent(1, {.kind = VideoEventKind::PlayingChanged, .playing = false});
    tick(20);
    EXPECT_EQ(page->watchedMs(), 0) << "paused counts nothing";
    backend.emitEvent(1, {.kind = VideoEventKind::PlayingChanged, .playing = true});
    const RouteId cover = host.push(namedRoute(u"sheet"_qs, RouteKind::Sheet));
    tick(20);
    EXPECT_EQ(page->watchedMs(), 0) << "covered counts nothing";
    host.pop(cover);
    tick(9);
    EXPECT_FALSE(page->viewCounted());
    tick(2);
    ASSERT_TRUE(page->viewCounted());
    ASSERT_TRUE(service.waitForRequests(1));
    const QList<JsonObject> bodies = progressBodies();
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_GE(bodies.first().value(u"watch_ms").toInt(), 1000);
    EXPECT_EQ(bodies.first().value(u"duration_ms").toInt(), 60'000);
    tick(30);
    EXPECT_EQ(progressBodies().size(), 1) << "the view is saved once";

    // A stalled sample timer: one jump of 2 s between two samples.
    const qint64 before = page->watchedMs();
    clock.advance(2 * kSecond);
    EXPECT_EQ(page->watchedMs() - before, 250);

    // The periodic save goes on besides, with the watch time so far.
    tick(150);
    ASSERT_TRUE(service.waitForRequests(2));
    const QList<JsonObject> later = progressBodies();
    ASSERT_GE(later.size(), 2);
    EXPECT_GT(later.last().value(u"watch_ms").toInt(), later.first().value(u"watch_ms").toInt());
}

TEST_F(VideoPlayerPageTest, ResumingPlaysAgainEvenAfterAPause)
{
    auto page = playing();
    page->lifecycleChanged(AppLifecycleState::Hidden);
    EXPECT_FALSE(page->active());
    ASSERT_TRUE(waitUntil([&] { return !page->inPip(); }));
    backend.emitEvent(1, {.kind = VideoEventKind::PlayingChanged, .playing = false});
    const qsizetype plays = backend.calls().filter(u"play 1"_qs).size();
    page->lifecycleChanged(AppLifecycleState::Resumed);
    ASSERT_TRUE(waitUntil([&] { return backend.calls().filter(u"play 1"_qs).size() == plays + 1; }));
    EXPECT_TRUE(page->active());
    EXPECT_FALSE(page->inPip()) << "the desktop has no picture-in-picture";
}

TEST_F(VideoPlayerPageTest, ClosingWhileOpeningDisposesTheNewController)
{
    HeldCreateBackend held(backend);
    MediaRuntime::Options media;
    media.secureStore = std::make_shared<InMemorySecureStore>();
    media.timers = timers.get();
    media.clock = &clock;
    media.base = folder.path();
    media.videoBackend = &held;
    MediaRuntime heldRuntime(std::move(media));
    VideoPlayerPageServices services;
    services.state = state.get();
    services.media = &heldRuntime;
    services.timers = timers.get();
    auto page = std::make_unique<VideoPlayerPageState>(post(), services);
    page->start();
    ASSERT_TRUE(waitUntil([&] { return held.waiting(); }));
    page.reset();
    held.release();
    ASSERT_TRUE(waitUntil([&] { return backend.calls().filter(u"dispose"_qs).size() == 1; }));
    EXPECT_EQ(backend.playerCount(), 0);
    EXPECT_TRUE(backend.calls().filter(u"play"_qs).isEmpty()) << "nothing plays for a closed page";
}

TEST_F(VideoPlayerPageTest, AnUntrustedVideoShowsTheOpeningError)
{
    CreatorChannelPostItem::Fields fields;
    fields.videoUrl = u"https://evil.example/v.mp4"_qs;
    auto page = open(post(fields));
    page->start();
    ASSERT_TRUE(waitUntil([&] { return !page->errorText().isEmpty(); }));
    EXPECT_EQ(page->errorText(), VideoPlayerPageState::openFailedText());
    EXPECT_EQ(page->controller(), nullptr);
}

TEST_F(VideoPlayerPageTest, ALockedPostOffersNoDownloadAndASecondDownloadIsIgnored)
{
    CreatorChannelPostItem::Fields locked;
    locked.isLocked = true;
    EXPECT_FALSE(open(post(locked))->hasDownload());

    // The remote file never comes, so the first download keeps running.
    OneShot<std::optional<QString>> never;
    int asked = 0;
    BinaryMessenger messenger;
    DeviceMediaExporter::Dependencies exporting;
    exporting.messenger = &messenger;
    exporting.remoteMediaFiles = [&](QString) -> QCoro::Task<std::optional<QString>> {
        ++asked;
        auto waiting = never.wait();
        co_return co_await std::move(waiting);
    };
    const DeviceMediaExporter exporter(exporting);
    VideoPlayerPageServices services;
    services.state = state.get();
    services.exporter = &exporter;
    services.host = &host;
    VideoPlayerPageState page(post(), services);
    EXPECT_TRUE(page.hasDownload());
    page.downloadVideo();
    EXPECT_TRUE(page.downloading());
    page.downloadVideo();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    never.complete(std::optional<QString>());
    ASSERT_TRUE(waitUntil([&] { return !page.downloading(); }));
    EXPECT_EQ(host.snackBars()->text(), VideoPlayerPageState::saveFailedText());
}

TEST_F(VideoPlayerPageTest, WithoutAnExporterOfItsOwnThePageSavesThroughTheMediaRuntimes)
{
    // The host's media export channel on the runtime's messenger, as the
    // desktop installs it.
    BinaryMessenger messenger;
    MethodChannel exportChannel(QString(host_channels::kMediaExport), &messenger);
    std::vector<MethodCall> calls;
    exportChannel.setMethodCallHandler([&calls](const MethodCall& call, MethodResult result) {
        calls.push_back(call);
        result.success(QVariantMap{{u"uri"_qs, u"/home/user/Загрузки/Vesk/release.mp4"_qs},
                                   {u"name"_qs, u"release.mp4"_qs},
                                   {u"location"_qs, u"Загрузки\\Vesk"_qs}});
    });
    MediaRuntime::Options media;
    media.secureStore = std::make_shared<InMemorySecureStore>();
    media.timers = timers.get();
    media.clock = &clock;
    media.base = folder.path();
    media.videoBackend = &backend;
    media.messenger = &messenger;
    MediaRuntime withHost(std::move(media));

    const QString clip = folder.filePath(u"release.mp4"_qs);
    {
        QFile file(clip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("clip bytes");
    }
    CreatorChannelPostItem::Fields local;
    local.videoUrl = clip;
    VideoPlayerPageServices services;
    services.state = state.get();
    services.media = &withHost;
    services.host = &host;
    VideoPlayerPageState page(post(local), services);
    page.downloadVideo();
    ASSERT_TRUE(waitUntil([&] { return !page.downloading(); }));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, u"save"_qs);
    EXPECT_EQ(calls[0].arguments.toMap().value(u"path"_qs).toString(), clip);
    EXPECT_EQ(calls[0].arguments.toMap().value(u"mime"_qs).toString(), u"video/mp4"_qs);
    EXPECT_EQ(host.snackBars()->text(), u"Сохранено в «Загрузки\\Vesk»: release.mp4"_qs);
}

struct ActionCase {
    const char* name;
    bool locked;
    const char* access;
    const char* shareUrl;
    const char* author;
    bool moderator;
    QStringList labels;
};

class VideoPlayerMenuTest : public VideoPlayerPageTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(VideoPlayerMenuTest, OffersTheActionsThePostAllows)
{
    const ActionCase& c = GetParam();
    if (c.moderator) {
        state->moderation().setPlatformModeration({u"review"_qs}, std::nullopt);
    }
    CreatorChannelPostItem::Fields fields;
    fields.isLocked = c.locked;
    fields.accessLevel = QString::fromUtf8(c.access);
    fields.shareUrl = QString::fromUtf8(c.shareUrl);
    TolvaneUser::Fields author;
    author.id = QString::fromUtf8(c.author);
    fields.author = TolvaneUser(author);
    fields.body = u"Описание выпуска"_qs;
    auto page = open(post(fields));
    QStringList labels;
    for (const QVariant& entry : page->menuActions()) {
        labels.append(entry.toMap().value(u"label"_qs).toString());
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_FALSE(labels.contains(u"Открыть веск")) << "a post without a vesk";
    if (labels.contains(u"Поделиться")) {
        page->runMenuAction(int(labels.indexOf(u"Поделиться")));
        EXPECT_EQ(copied, QStringList({QString::fromUtf8(c.shareUrl)}));
    }
    const qsizetype report = std::max(labels.indexOf(u"Пожаловаться"), labels.indexOf(u"Модерация / жалоба"));
    if (report >= 0) {
        page->runMenuAction(int(report));
        const RouteRequest* sheet = host.request(host.top());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->name, u"ContentReportSheet");
        EXPECT_EQ(sheet->properties.value(u"kind"_qs).toString(), u"video");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Posts, VideoPlayerMenuTest,
    ::testing::Values(
        ActionCase{"PublicUnlocked", false, "public", "https://vesk.test/p/7", "author-1", false,
                   {u"Поделиться"_qs, u"Скопировать ссылку"_qs, u"Пожаловаться"_qs}},
        ActionCase{"Locked", true, "public", "https://vesk.test/p/7", "author-1", false, {u"Пожаловаться"_qs}},
        ActionCase{"Subscribers", false, "subscribers", "https://vesk.test/p/7", "author-1", false, {u"Пожаловаться"_qs}},
        ActionCase{"NoShareUrl", false, "public", "", "author-1", false, {u"Пожаловаться"_qs}},
        ActionCase{"Author", false, "public", "https://vesk.test/p/7", "viewer-1", false,
                   {u"Поделиться"_qs, u"Скопировать ссылку"_qs}},
        ActionCase{"Moderator", false, "public", "", "author-1", true, {u"Модерация / жалоба"_qs}},
        ActionCase{"ModeratorsOwnPost", false, "public", "", "viewer-1", true, {u"Модерация / жалоба"_qs}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesk::test
