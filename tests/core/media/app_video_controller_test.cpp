#include "core/media/state/app_video_controller.h"

#include "core/media/cache/media_runtime.h"
#include "core/media/playback/preview_video_queue.h"
#include "core/media/relay/content_media_relay.h"
#include "core/media/state/account_content_media_lease.h"
#include "core/media/testing/fake_video_backend.h"
#include "core/state/app_state.h"
#include "core/state/app_state_services.h"
#include "core/state/media_cache/app_state_media_caches.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::test::app_video {
namespace {

const QString kVideoPath =
    QStringLiteral("/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/7c9e6679-7425-40de-944b-e07fc1f90ae7/video/");
const QString kSource = QString(64, u'a');
const QString kMaster = u"?rendition=master&generation="_qs + QString(32, u'c') + u"&source="_qs + kSource;

QUrl scoped()
{
    return QUrl(QStringLiteral("https://api.vesk.test") + kVideoPath);
}

ScriptedResponse manifestAnswer()
{
    return ScriptedResponse::json(
        200, (u"{\"schema\":1,\"original_url\":\"?source="_qs + kSource + u"\",\"hls_url\":\""_qs + kMaster + u"\"}"_qs)
                 .toUtf8());
}

// The runtime the state reaches its players and queue through.
class RuntimeCaches final : public AppStateMediaCaches {
public:
    explicit RuntimeCaches(MediaRuntime& runtime) : m_runtime(runtime) {}
    QCoro::Task<void> resetSession() override { co_return; }
    QCoro::Task<void> clearPostImageAccount(QString) override { co_return; }
    MediaRuntime* mediaRuntime() override { return &m_runtime; }

private:
    MediaRuntime& m_runtime;
};

// Account controllers over a real state talking to the fake service, a real
// loopback relay and the scriptable player backend; timers are fake.
class AppVideoControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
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
        services.api.baseUrl = QStringLiteral("https://api.vesk.test/api");
        services.timers = timers;
        services.clock = &clock;
        services.mediaCaches = std::make_shared<RuntimeCaches>(*runtime);
        state = std::make_unique<AppState>(std::move(services));
        state->setSessionCredentials(QStringLiteral("token-a"), QStringLiteral("Token"), QStringLiteral("session-1"));
    }

    void TearDown() override
    {
        if (controller) {
            TaskProbe<void> disposing(controller->dispose());
            disposing.wait();
        }
    }

    AccountVideoController* account()
    {
        controller = createAppVideoController(scoped(), {.state = state.get()});
        return qobject_cast<AccountVideoController*>(controller.get());
    }

    void switchAccount()
    {
        state->setSessionCredentials(QStringLiteral("token-b"), QStringLiteral("Token"), QStringLiteral("session-2"));
        state->notifyListeners();
    }

    static bool refuses(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return !socket.waitForConnected(5000);
    }

    QTemporaryDir folder;
    FakeService service;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    FakeVideoBackend backend{clock};
    std::unique_ptr<MediaRuntime> runtime;
    std::unique_ptr<AppState> state;
    std::unique_ptr<VideoController> controller;
};

TEST_F(AppVideoControllerTest, AScopedVideoPlaysTheRelaysUrlWithTheHlsHint)
{
    service.on("GET", kVideoPath, manifestAnswer());
    AccountVideoController* made = account();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->sourceUri(), scoped());
    TaskProbe<void> initialising(made->initialize());
    TaskProbe<void> again(made->initialize());
    ASSERT_TRUE(initialising.wait());
    ASSERT_FALSE(initialising.failed()) << initialising.errorText().toStdString();
    ASSERT_TRUE(again.wait());
    EXPECT_FALSE(again.failed());
    EXPECT_EQ(backend.calls().filter(QStringLiteral("create")).size(), 1) << "one initialisation for both calls";
    ASSERT_TRUE(made->relay());
    EXPECT_TRUE(made->isHls());
    const auto source = backend.sourceOf(*made->playerId());
    ASSERT_TRUE(source);
    EXPECT_EQ(QUrl(source->uri), made->relay()->uri());
    EXPECT_EQ(QUrl(source->uri).host(), u"127.0.0.1");
    EXPECT_EQ(source->formatHint, VideoDataSource::kHlsHint);
    EXPECT_EQ(source->httpHeaders.value(QStringLiteral("Cache-Control")), u"no-store");
    EXPECT_TRUE(isAppVideoControllerCurrent(made));
}

TEST_F(AppVideoControllerTest, SwitchingAccountsWhileInitialisingEndsWithMediaAccountChanged)
{
    service.on("GET", kVideoPath, ScriptedResponse::held(manifestAnswer()));
    AccountVideoController* made = account();
    ASSERT_NE(made, nullptr);
    TaskProbe<void> initialising(made->initialize());
    ASSERT_TRUE(service.waitForHeld(1));
    switchAccount();
    service.releaseHeld();
    ASSERT_TRUE(initialising.wait());
    EXPECT_EQ(initialising.errorText(), u"Bad state: media_account_changed");
    EXPECT_FALSE(made->relay()) << "no relay is left running";
    EXPECT_EQ(backend.playerCount(), 0);
    EXPECT_FALSE(isAppVideoControllerCurrent(made));
}

TEST_F(AppVideoControllerTest, AnAccountChangeAfterInitialisationShowsTheTextAndDisposes)
{
    service.on("GET", kVideoPath, manifestAnswer());
    AccountVideoController* made = account();
    TaskProbe<void> prepared(runtime->previewVideos().initializePreviewVideo(
        made, [] { return true; }, [] { return true; }));
    ASSERT_TRUE(prepared.wait());
    ASSERT_FALSE(prepared.failed()) << prepared.errorText().toStdString();
    ASSERT_TRUE(made->relay());
    const quint16 port = made->relay()->port();
    const int id = *made->playerId();
    switchAccount();
    EXPECT_EQ(made->errorDescription(), AccountVideoController::kAccountChangedText);
    EXPECT_FALSE(made->initialised());
    EXPECT_FALSE(made->playing());
    ASSERT_TRUE(waitUntil([&] { return !runtime->previewVideos().isRegistered(made); }));
    EXPECT_TRUE(made->isDisposed());
    EXPECT_FALSE(backend.hasPlayer(id));
    EXPECT_TRUE(made->relay()->isClosed());
    EXPECT_TRUE(refuses(port));
    // The queue knows it: registering again is refused.
    TaskProbe<void> late(runtime->previewVideos().initializePreviewVideo(made, [] { return true; }, [] { return true; }));
    ASSERT_TRUE(late.wait());
    EXPECT_EQ(late.errorText(), u"Bad state: Preview controller disposed");
}

TEST_F(AppVideoControllerTest, CancellingReadsMakesTheControllerStale)
{
    AccountVideoController* made = account();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(isAppVideoControllerCurrent(made));
    cancelPreviewVideoPreparation(runtime->previewVideos(), made);
    EXPECT_FALSE(isAppVideoControllerCurrent(made));
    EXPECT_TRUE(made->lease()->isClosed());
    TaskProbe<void> initialising(made->initialize());
    ASSERT_TRUE(initialising.wait());
    EXPECT_EQ(initialising.errorText(), u"Bad state: media_account_changed");
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(AppVideoControllerTest, DisposingAnAccountControllerTwiceThroughTheQueueDisposesOnce)
{
    service.on("GET", kVideoPath, manifestAnswer());
    AccountVideoController* made = account();
    TaskProbe<void> prepared(runtime->previewVideos().initializePreviewVideo(
        made, [] { return true; }, [] { return true; }));
    ASSERT_TRUE(prepared.wait());
    ASSERT_FALSE(prepared.failed()) << prepared.errorText().toStdString();
    const int id = *made->playerId();
    TaskProbe<void> one(runtime->previewVideos().disposePreviewVideo(made));
    TaskProbe<void> two(runtime->previewVideos().disposePreviewVideo(made));
    ASSERT_TRUE(one.wait());
    ASSERT_TRUE(two.wait());
    EXPECT_EQ(backend.calls().filter(QStringLiteral("dispose %1").arg(id)).size(), 1);
    EXPECT_TRUE(made->relay()->isClosed());
}

struct FactoryCase {
    const char* name;
    const char* uri;
    bool withState;
    const char* error; // empty: a plain controller
};

class AppVideoFactoryTest : public AppVideoControllerTest, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(AppVideoFactoryTest, ChoosesTheControllerOrRefuses)
{
    const FactoryCase& c = GetParam();
    AppVideoRequest request;
    request.state = c.withState ? state.get() : nullptr;
    request.media = runtime.get();
    try {
        controller = createAppVideoController(QUrl(QString::fromUtf8(c.uri)), request);
        ASSERT_EQ(QString::fromUtf8(c.error), QString()) << "made a controller";
        EXPECT_EQ(qobject_cast<AccountVideoController*>(controller.get()), nullptr);
        EXPECT_TRUE(isAppVideoControllerCurrent(controller.get()));
        TaskProbe<bool> initialising(controller->initialise());
        ASSERT_TRUE(initialising.wait());
        ASSERT_TRUE(initialising.value());
        EXPECT_EQ(backend.sourceOf(*controller->playerId())->uri, QString::fromUtf8(c.uri));
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QString::fromUtf8(c.error));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppVideoFactoryTest,
    ::testing::Values(FactoryCase{"TrustedPublicMp4", "https://media.vesk.test/v/clip.mp4", true, ""},
                      FactoryCase{"TrustedPublicWithoutState", "https://cdn.vesk.test/v/clip.mp4", false, ""},
                      FactoryCase{"Untrusted", "https://evil.example/v/clip.mp4", true, "Untrusted video URL"},
                      FactoryCase{"PlainHttp", "http://media.vesk.test/v/clip.mp4", true, "Untrusted video URL"},
                      FactoryCase{"LocalFile", "file:///etc/passwd", true, "Untrusted video URL"},
                      FactoryCase{"ScopedWithoutState",
                                  "https://api.vesk.test/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/"
                                  "media/7c9e6679-7425-40de-944b-e07fc1f90ae7/video/",
                                  false, "Content media account scope is missing"}),
    [](const ::testing::TestParamInfo<FactoryCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesk::test::app_video
