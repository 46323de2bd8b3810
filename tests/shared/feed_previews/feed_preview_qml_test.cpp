// Inline previews as QML items: each stub in a ListView attaches
// FeedPreview, and the coordinator of the state's media runtime decides
// from their places in the window.
#include "core/media/cache/media_runtime.h"
#include "core/media/playback/feed_preview_coordinator.h"
#include "core/media/playback/preview_video_queue.h"
#include "core/state/app_state.h"
#include "core/state/app_state_scope.h"
#include "core/state/app_state_services.h"
#include "core/state/media_cache/app_state_media_caches.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/quick/quick_frame_clock.h"
#include "core/util/clock.h"
#include "shared/media/feed_preview.h"
#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)

namespace vesk {
namespace {

class RuntimeCaches final : public AppStateMediaCaches {
public:
    explicit RuntimeCaches(MediaRuntime& runtime) : m_runtime(runtime) {}
    QCoro::Task<void> resetSession() override { co_return; }
    QCoro::Task<void> clearPostImageAccount(QString) override { co_return; }
    MediaRuntime* mediaRuntime() override { return &m_runtime; }

private:
    MediaRuntime& m_runtime;
};

// Rows of 300 pixels in a 400 × 800 window; a row holds one preview, or two
// side by side (independent catalog cards) for the first `independentRows`.
const QByteArray kFeed = R"(
import QtQuick
import Vesk.Ui
ListView {
    id: list
    width: 400; height: 800
    property int rows: 8
    property int independentRows: 0
    property real headerHeight: 250
    property real rowSpacing: 0
    spacing: rowSpacing
    // Every row exists, as in a feed whose neighbours are built ahead.
    cacheBuffer: 4000
    model: rows
    header: Item { width: 400; height: list.headerHeight }
    delegate: Item {
        id: row
        required property int index
        width: 400; height: 300
        readonly property bool cards: index < list.independentRows
        Item {
            objectName: "p" + row.index
            width: row.cards ? 200 : 400; height: 300
            FeedPreview.eligible: true
            FeedPreview.playsIndependently: row.cards
        }
        Item {
            objectName: "q" + row.index
            visible: row.cards
            x: 200; width: 200; height: 300
            FeedPreview.eligible: row.cards
            FeedPreview.playsIndependently: true
        }
    }
}
)";

class FeedPreviewQmlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaRuntime::Options media;
        media.secureStore = std::make_shared<InMemorySecureStore>();
        media.timers = timers.get();
        media.clock = &clock;
        media.base = folder.path();
        runtime = std::make_unique<MediaRuntime>(std::move(media));
        AppStateServices services;
        services.preferences = std::make_shared<InMemoryPreferencesStore>();
        services.secureStore = std::make_shared<InMemorySecureStore>();
        services.timers = timers;
        services.clock = &clock;
        services.mediaCaches = std::make_shared<RuntimeCaches>(*runtime);
        state = std::make_unique<AppState>(std::move(services));
        AppStateScope::install(harness.engine(), state.get());
    }

    void TearDown() override { AppStateScope::install(harness.engine(), nullptr); }

    // Passes run after the window's frames, as in the program, so they see
    // the list laid out at its new position.
    bool load()
    {
        if (!harness.loadText(kFeed)) {
            return false;
        }
        frames = std::make_unique<QuickFrameClock>(harness.window());
        coordinator().setFrameClock(frames.get());
        return true;
    }

    QObject* preview(const char* name) const
    {
        QQuickItem* item = harness.findItem(QString::fromLatin1(name));
        return item ? qmlAttachedPropertiesObject<FeedPreview>(item, false) : nullptr;
    }

    bool is(const char* name, const char* property) const
    {
        QObject* attached = preview(name);
        return attached && attached->property(property).toBool();
    }

    // Lets the scheduled pass run after the scroll.
    void scrollTo(double contentY)
    {
        // A pass asked for earlier may have its frame behind it already and
        // would read the rows where they were: let it end first, so the pass
        // asked here follows a frame laid out at the new place.
        test::waitUntil([this] { return !coordinator().scheduled(); });
        harness.root()->setProperty("contentY", contentY);
        coordinator().schedule();
        test::waitUntil([this] { return !coordinator().scheduled(); });
    }

    FeedPreviewCoordinator& coordinator() const { return runtime->feedPreviews(); }

    QTemporaryDir folder;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    std::unique_ptr<QuickFrameClock> frames; // outlives the runtime's coordinator
    std::unique_ptr<MediaRuntime> runtime;
    std::unique_ptr<AppState> state;
    test::QmlHarness harness{QSize(400, 800)};
};

TEST_F(FeedPreviewQmlTest, TheActivePreviewHoldsAtFortyFivePercentAndYieldsAtThirtyNine)
{
    ASSERT_TRUE(load()) << harness.errors().toStdString();
    ASSERT_TRUE(test::waitUntil([this] { return is("p0", "owner"); })) << "the centred preview plays";
    // The 250 header lies above the rows' origin: at 165 the first preview
    // shows 135 of its 300 rows.
    scrollTo(165);
    EXPECT_TRUE(is("p0", "owner")) << "45 % keeps the slot against the nearer p1";
    EXPECT_FALSE(is("p1", "owner"));
    scrollTo(183);
    EXPECT_FALSE(is("p0", "owner"));
    EXPECT_TRUE(is("p1", "owner")) << "39 %: the nearest of at least 40 % takes it";
}

TEST_F(FeedPreviewQmlTest, CatalogCardsPlaySideBySideAndFourLeaveNoRoomForNeighbours)
{
    ASSERT_TRUE(load()) << harness.errors().toStdString();
    QObject* list = harness.root();
    list->setProperty("headerHeight", 0);
    list->setProperty("rowSpacing", 440);
    list->setProperty("independentRows", 1);
    // Row 0 shows 60 %; row 1 begins at 620, also 60 %; row 2 lies below.
    scrollTo(120);
    EXPECT_TRUE(is("p0", "owner"));
    EXPECT_TRUE(is("q0", "owner"));
    EXPECT_EQ(runtime->previewVideos().simultaneousPreviewVideoCount(), 2);
    EXPECT_TRUE(is("p2", "shouldPrepare")) << "the neighbour below is prepared";

    list->setProperty("independentRows", 2);
    scrollTo(120);
    EXPECT_TRUE(is("p1", "owner"));
    EXPECT_TRUE(is("q1", "owner"));
    EXPECT_EQ(runtime->previewVideos().simultaneousPreviewVideoCount(), 4);
    EXPECT_FALSE(is("p2", "shouldPrepare")) << "no neighbour while four play";
}

TEST_F(FeedPreviewQmlTest, WithNoActivePreviewTheNearestBelowAndAboveArePrepared)
{
    ASSERT_TRUE(load()) << harness.errors().toStdString();
    QObject* list = harness.root();
    list->setProperty("headerHeight", 0);
    list->setProperty("rowSpacing", 900);
    // Rows 1200 apart: p1 ends at the window's top edge, p2 starts 900 below it.
    scrollTo(1500);
    EXPECT_EQ(coordinator().active(), nullptr);
    EXPECT_FALSE(is("p1", "owner"));
    EXPECT_TRUE(is("p1", "shouldPrepare")) << "the nearest above";
    EXPECT_TRUE(is("p2", "shouldPrepare")) << "the nearest below";
}

TEST_F(FeedPreviewQmlTest, TheTickerRunsWhilePreviewsAreRegistered)
{
    ASSERT_TRUE(load()) << harness.errors().toStdString();
    ASSERT_TRUE(test::waitUntil([this] { return coordinator().memberCount() > 0; }));
    EXPECT_TRUE(coordinator().tickerRunning());
    harness.root()->setProperty("rows", 0);
    ASSERT_TRUE(test::waitUntil([this] { return coordinator().memberCount() == 0; }));
    EXPECT_FALSE(coordinator().tickerRunning());
    harness.root()->setProperty("rows", 2);
    ASSERT_TRUE(test::waitUntil([this] { return coordinator().memberCount() > 0; }));
    EXPECT_TRUE(coordinator().tickerRunning());
    ASSERT_TRUE(test::waitUntil([this] { return !coordinator().scheduled(); }));
    clock.advance(FeedPreviewCoordinator::kTickMicros);
    EXPECT_TRUE(coordinator().scheduled()) << "a tick asks for a pass";
}

TEST_F(FeedPreviewQmlTest, TogglingTheFeedSoundFlipsItForEveryFeedPreviewAndLeavesTheChatClips)
{
    ASSERT_TRUE(harness.loadText(R"(
import QtQuick
import Vesk.Ui
Item {
    width: 400; height: 800
    property bool first: FeedSound.feedMuted
    property bool second: FeedSound.feedMuted
    property bool chat: FeedSound.chatClipsMuted
    function toggle() { return FeedSound.toggleFeed() }
}
)")) << harness.errors().toStdString();
    QObject* root = harness.root();
    EXPECT_TRUE(root->property("first").toBool());
    QVariant result;
    ASSERT_TRUE(QMetaObject::invokeMethod(root, "toggle", Q_RETURN_ARG(QVariant, result)));
    EXPECT_FALSE(result.toBool());
    EXPECT_FALSE(root->property("first").toBool());
    EXPECT_FALSE(root->property("second").toBool());
    EXPECT_TRUE(root->property("chat").toBool()) << "the chat clips keep their own switch";
    EXPECT_FALSE(runtime->feedAudio().muted());
    EXPECT_TRUE(runtime->chatClipsAudio().muted());
}

} // namespace
} // namespace vesk
