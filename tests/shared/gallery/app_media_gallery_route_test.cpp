// The gallery opened through its opener on a real navigator offscreen: the
// route over a page, how it closes and completes the opener, the caller's
// positions behind pages, the save hook, and lists from the service that
// are blank, duplicated or huge.
#include "core/models/tolvane_user.h"
#include "core/util/async/one_shot.h"
#include "shared/gallery/app_media_gallery_page_state.h"
#include "shared/gallery/app_media_gallery_route.h"
#include "shared/gallery/open_app_media_gallery.h"
#include "shared/navigation/tolvane_navigator.h"
#include "shared/services/ui_services.h"
#include "shared/snack/app_snack_bars.h"
#include "shared/testing/fake_ui_host.h"
#include "shared/theme/tolvane_theme.h"

#include "tests/shared/gallery/gallery_steps.h"
#include "tests/support/qml_harness.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

const QByteArray kRoot = R"(
import QtQuick
import Vesk.Ui
Item {
    width: 480; height: 640
    property alias navigator: nav
    TolvaneNavigator {
        id: nav
        initialUrl: "qrc:/gallery_pages/HomePage.qml"
    }
    TolvaneNavigatorView { anchors.fill: parent; navigator: nav }
}
)";

PostMediaItem videoItem(const QString& videoUrl, const QString& posterUrl)
{
    PostMediaItem::Fields fields;
    fields.mediaType = u"video"_s;
    fields.videoUrl = videoUrl;
    fields.posterUrl = posterUrl;
    return PostMediaItem(fields);
}

PostMediaItem imageItem(const QString& imageUrl)
{
    PostMediaItem::Fields fields;
    fields.mediaType = u"image"_s;
    fields.imageUrl = imageUrl;
    return PostMediaItem(fields);
}

class GalleryRoute : public testing::Test {
public:
    void SetUp() override { start(false); }

    void start(bool animations)
    {
        UiServices::forEngine(&harness.engine())->theme().setReduceMotion(!animations);
        ASSERT_TRUE(harness.loadText(kRoot)) << harness.errors().toStdString();
        navigator = harness.root()->property("navigator").value<TolvaneNavigator*>();
        ASSERT_NE(navigator, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(u"gallery-home-page"_s) != nullptr; }));
    }

    // Waits for the gallery to be open, laid out and focused.
    [[nodiscard]] bool opened()
    {
        const bool shown = test::waitUntil([&] {
            QQuickItem* item = harness.findItem(u"app-media-gallery"_s);
            QQuickItem* pages = harness.findItem(u"app-media-gallery-pages"_s);
            return item && item->isVisible() && item->hasActiveFocus() && pages && pages->width() > 0;
        });
        if (!shown)
            return false;
        gallery = harness.findItem(u"app-media-gallery"_s);
        state = gallery->property("galleryState").value<AppMediaGalleryPageState*>();
        route = gallery->property("gallery").value<AppMediaGalleryRoute*>();
        QTest::qWait(20);
        return state && route;
    }

    [[nodiscard]] QString counter() const { return test::galleryCounter(harness); }

    void key(Qt::Key k) { test::pressGalleryKey(harness, k); }

    void drag(QPoint from, QPoint by, int stepMs = 4) { test::dragGallery(harness, from, by, stepMs); }

    [[nodiscard]] QList<QQuickItem*> menuEntries() { return test::openGalleryMenu(harness); }
    void closeMenu() { test::closeGalleryMenu(harness, gallery); }

    test::QmlHarness harness{QSize(480, 640)};
    TolvaneNavigator* navigator = nullptr;
    QQuickItem* gallery = nullptr;
    AppMediaGalleryPageState* state = nullptr;
    AppMediaGalleryRoute* route = nullptr;
};

TEST_F(GalleryRoute, OneItemShowsNoCounterAndTwoCountThroughTheKeysUpToTheEnds)
{
    test::TaskProbe<void> one(openAppMediaGallery(*navigator, {u"demo://горы"_s}));
    ASSERT_TRUE(opened());
    EXPECT_EQ(counter(), u""_s);
    key(Qt::Key_Right);
    EXPECT_EQ(state->currentIndex(), 0);
    key(Qt::Key_Escape);
    ASSERT_TRUE(one.wait());

    test::TaskProbe<void> two(openAppMediaGallery(*navigator, {u"demo://горы"_s, u"demo://море"_s}));
    ASSERT_TRUE(opened());
    EXPECT_EQ(counter(), u"1 из 2"_s);
    key(Qt::Key_Left);
    EXPECT_EQ(state->currentIndex(), 0);
    EXPECT_EQ(counter(), u"1 из 2"_s);
    key(Qt::Key_Right);
    ASSERT_TRUE(test::waitUntil([&] { return counter() == u"2 из 2"_s; }));
    key(Qt::Key_Right);
    EXPECT_EQ(state->currentIndex(), 1);
    EXPECT_EQ(counter(), u"2 из 2"_s);
    EXPECT_FALSE(two.done());
}

TEST_F(GalleryRoute, ADragTurnsThePageFromTheInitialOne)
{
    test::TaskProbe<void> shown(openAppMediaGallery(
        *navigator, {u"demo://горы"_s, u"demo://море"_s, u"demo://лес"_s}, {.initialIndex = 1}));
    ASSERT_TRUE(opened());
    EXPECT_EQ(state->currentIndex(), 1);
    EXPECT_EQ(counter(), u"2 из 3"_s);
    QQuickItem* pages = harness.findItem(u"app-media-gallery-pages"_s);
    EXPECT_DOUBLE_EQ(pages->property("contentX").toDouble() - pages->property("originX").toDouble(), 480);
    drag(QPoint(400, 320), QPoint(-320, 0), 16);
    ASSERT_TRUE(test::waitUntil([&] { return state->currentIndex() == 2; }));
    EXPECT_EQ(counter(), u"3 из 3"_s);
    drag(QPoint(80, 320), QPoint(320, 0), 16);
    ASSERT_TRUE(test::waitUntil([&] { return state->currentIndex() == 1; }));
    EXPECT_EQ(counter(), u"2 из 3"_s);
}

// Every way out of the gallery closes its route and only then completes the
// opener's future; a slow swipe short of 108 keeps it open, a quick one
// (24 or more at 760 per second) closes it.
struct CloseCase {
    const char* name;
    std::function<void(GalleryRoute&)> act;
    bool closes;
};

class GalleryRouteCloses : public GalleryRoute, public testing::WithParamInterface<CloseCase> {};

TEST_P(GalleryRouteCloses, TheOpenerCompletesOnceTheRouteHasClosed)
{
    test::TaskProbe<void> shown(openAppMediaGallery(*navigator, {u"demo://горы"_s, u"demo://море"_s}));
    ASSERT_TRUE(opened());
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_FALSE(shown.done());
    GetParam().act(*this);
    if (GetParam().closes) {
        ASSERT_TRUE(shown.wait());
        EXPECT_EQ(navigator->depth(), 1);
        EXPECT_TRUE(test::waitUntil([&] { return harness.findItem(u"app-media-gallery"_s) == nullptr; }));
    } else {
        QTest::qWait(300);
        EXPECT_FALSE(shown.done());
        EXPECT_EQ(navigator->depth(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, GalleryRouteCloses,
    testing::Values(
        CloseCase{"Escape", [](GalleryRoute& t) { t.key(Qt::Key_Escape); }, true},
        CloseCase{"CloseButton",
            [](GalleryRoute& t) {
                QQuickItem* close = t.harness.findItem(u"app-media-gallery-close"_s);
                ASSERT_NE(close, nullptr);
                EXPECT_EQ(close->property("label").toString(), u"Закрыть просмотр"_s);
                EXPECT_TRUE(t.harness.click(close));
            },
            true},
        CloseCase{"SwipeDownPast108", [](GalleryRoute& t) { t.drag(QPoint(240, 150), QPoint(0, 250)); }, true},
        CloseCase{"SlowShortSwipeDown", [](GalleryRoute& t) { t.drag(QPoint(240, 150), QPoint(0, 60), 60); }, false},
        CloseCase{"QuickShortFlickDown", [](GalleryRoute& t) { t.drag(QPoint(240, 150), QPoint(0, 60), 2); }, true},
        CloseCase{"SystemBack", [](GalleryRoute& t) { EXPECT_TRUE(t.navigator->back()); }, true}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(GalleryRoute, AZoomedPictureKeepsTheRouteOpenUnderASwipe)
{
    test::TaskProbe<void> shown(openAppMediaGallery(*navigator, {u"demo://горы"_s, u"demo://море"_s}));
    ASSERT_TRUE(opened());
    QQuickItem* zoom = harness.findItem(u"app-media-gallery-zoom-0"_s);
    ASSERT_NE(zoom, nullptr);
    QTest::mouseDClick(harness.window(), Qt::LeftButton, {}, QPoint(240, 320));
    ASSERT_TRUE(test::waitUntil([&] { return zoom->property("zoomedIn").toBool(); }));
    drag(QPoint(240, 150), QPoint(0, 250));
    QTest::qWait(200);
    EXPECT_FALSE(shown.done());
    EXPECT_EQ(navigator->depth(), 2);
}

// Nothing left after trimming: no route, and the future is already done.
struct BlankCase {
    const char* name;
    QStringList urls;
};

class GalleryRouteBlank : public GalleryRoute, public testing::WithParamInterface<BlankCase> {};

TEST_P(GalleryRouteBlank, OpensNothingAndCompletesAtOnce)
{
    test::TaskProbe<void> shown(openAppMediaGallery(*navigator, GetParam().urls, {.initialIndex = 3}));
    EXPECT_TRUE(shown.done());
    EXPECT_FALSE(shown.failed());
    EXPECT_EQ(navigator->depth(), 1);
    QTest::qWait(50);
    EXPECT_EQ(harness.findItem(u"app-media-gallery"_s), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Lists, GalleryRouteBlank,
    testing::Values(BlankCase{"Empty", {}}, BlankCase{"Blanks", {u""_s, u"   "_s, u"\t\n"_s, u"\u3000"_s}}),
    [](const testing::TestParamInfo<BlankCase>& info) { return std::string(info.param.name); });

TEST_F(GalleryRoute, AProfileAvatarOpensAloneTrimmedOrNotAtAll)
{
    TolvaneUser::Fields none;
    none.id = u"7"_s;
    none.avatarUrl = u"  \n"_s;
    test::TaskProbe<void> blank(openProfileAvatar(*navigator, TolvaneUser(none)));
    EXPECT_TRUE(blank.done());
    EXPECT_EQ(navigator->depth(), 1);

    TolvaneUser::Fields some;
    some.id = u"8"_s;
    some.avatarUrl = u"  demo://горы \t"_s;
    test::TaskProbe<void> avatar(openProfileAvatar(*navigator, TolvaneUser(some)));
    ASSERT_TRUE(opened());
    EXPECT_EQ(state->urls(), QStringList{u"demo://горы"_s});
    EXPECT_EQ(counter(), u""_s);
    EXPECT_TRUE(state->currentMaySave());
    EXPECT_FALSE(avatar.done());
    key(Qt::Key_Escape);
    ASSERT_TRUE(avatar.wait());
}

TEST_F(GalleryRoute, PredicatesAndMenuActionsAreAskedWithTheCallersPositions)
{
    QList<int> selected;
    QList<int> asked;
    AppMediaGalleryOptions options;
    options.initialIndex = 2; // a blank: the page of position 1 opens
    options.allowSaveAt = [&](int position) -> std::optional<bool> {
        asked << position;
        if (position == 1)
            return false;
        return std::nullopt;
    };
    options.menuActions = [&](UiHost& context, int position) {
        EXPECT_EQ(&context, static_cast<UiHost*>(navigator));
        return QList<AppMediaGalleryAction>{
            {u"share"_s, u"Поделиться %1"_s.arg(position), [&selected, position] { selected << position; }}};
    };
    test::TaskProbe<void> shown(openAppMediaGallery(
        *navigator, {u""_s, u" demo://горы "_s, u"  "_s, u"demo://море"_s}, std::move(options)));
    ASSERT_TRUE(opened());
    EXPECT_EQ(asked, (QList<int>{1, 3}));
    EXPECT_EQ(state->currentIndex(), 0);
    EXPECT_EQ(counter(), u"1 из 2"_s);
    QList<QQuickItem*> entries = menuEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->property("text").toString(), u"Поделиться 1"_s);
    closeMenu();

    key(Qt::Key_Right);
    ASSERT_TRUE(test::waitUntil([&] { return state->currentIndex() == 1; }));
    entries = menuEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->objectName(), u"app-media-gallery-download"_s);
    EXPECT_EQ(entries[1]->property("text").toString(), u"Поделиться 3"_s);
    ASSERT_TRUE(harness.click(entries[1]));
    ASSERT_TRUE(test::waitUntil([&] { return !selected.isEmpty(); }));
    EXPECT_EQ(selected, QList<int>{3});
}

TEST_F(GalleryRoute, TheDownloadEntryHandsThePageToTheSaveHookAndClearsWhenItEnds)
{
    test::TaskProbe<void> shown(openAppMediaGallery(*navigator, {u"  demo://горы "_s, u"https://media.example/v.mp4"_s},
        {.mediaItems = {imageItem(u"demo://горы"_s), videoItem(u"https://media.example/v.mp4"_s, u"demo://море"_s)}}));
    ASSERT_TRUE(opened());
    OneShot<void> answer;
    QStringList urls;
    QList<bool> videos;
    route->setSaveHandler([&](UiHost&, QString url, std::optional<PostMediaItem> item) -> QCoro::Task<void> {
        urls << url;
        videos << (item && item->isVideo());
        auto waited = answer.wait();
        co_await waited;
    });
    QList<QQuickItem*> entries = menuEntries();
    ASSERT_FALSE(entries.isEmpty());
    ASSERT_TRUE(harness.click(entries[0]));
    ASSERT_TRUE(test::waitUntil([&] { return state->saving(); }));
    EXPECT_EQ(urls, QStringList{u"demo://горы"_s});
    EXPECT_EQ(videos, QList<bool>{false});
    answer.complete();
    ASSERT_TRUE(test::waitUntil([&] { return !state->saving(); }));

    // Without a hook the gallery's own saver takes it: with no media runtime
    // nothing can be fetched, and the navigator's snack bar says so.
    route->setSaveHandler({});
    ASSERT_TRUE(state->beginSave());
    QMetaObject::invokeMethod(gallery, "saveRequested", Q_ARG(int, 0));
    ASSERT_TRUE(test::waitUntil([&] { return !state->saving(); }));
    AppSnackBars* bars = navigator->snackBars();
    ASSERT_NE(bars, nullptr);
    EXPECT_TRUE(bars->showing());
    EXPECT_EQ(bars->text(), u"Не удалось сохранить файл"_s);
}

TEST_F(GalleryRoute, ASaveAnsweredAfterTheGalleryClosedDoesNothingMore)
{
    test::TaskProbe<void> shown(openAppMediaGallery(*navigator, {u"demo://горы"_s}));
    ASSERT_TRUE(opened());
    OneShot<void> answer;
    bool ended = false;
    route->setSaveHandler([&](UiHost&, QString, std::optional<PostMediaItem>) -> QCoro::Task<void> {
        auto waited = answer.wait();
        co_await waited;
        ended = true;
    });
    QPointer<AppMediaGalleryPageState> watched(state);
    ASSERT_TRUE(state->beginSave());
    QMetaObject::invokeMethod(gallery, "saveRequested", Q_ARG(int, 0));
    key(Qt::Key_Escape);
    ASSERT_TRUE(shown.wait());
    ASSERT_TRUE(test::waitUntil([&] { return watched.isNull(); }));
    answer.complete();
    EXPECT_TRUE(test::waitUntil([&] { return ended; }));
}

TEST_F(GalleryRoute, VideoItemsShowThePosterStandInAndAVideoWithoutAnyUrlStillOpens)
{
    test::TaskProbe<void> shown(openAppMediaGallery(*navigator,
        {u"https://media.example/v.mp4"_s, u"https://media.example/empty"_s, u"demo://море"_s},
        {.mediaItems = {videoItem(u"https://media.example/v.mp4"_s, u"demo://горы"_s), videoItem({}, {}),
             imageItem(u"demo://море"_s)}}));
    ASSERT_TRUE(opened());
    EXPECT_NE(harness.findItem(u"app-media-gallery-video-0"_s), nullptr);
    EXPECT_NE(harness.findItem(u"app-media-gallery-video-stand-in-0"_s), nullptr);
    EXPECT_EQ(state->counterInset(), AppMediaGalleryPageState::kVideoCounterInset);
    key(Qt::Key_Right);
    ASSERT_TRUE(test::waitUntil([&] { return state->currentIndex() == 1; }));
    EXPECT_NE(harness.findItem(u"app-media-gallery-video-stand-in-1"_s), nullptr);
    key(Qt::Key_Right);
    ASSERT_TRUE(test::waitUntil([&] { return state->currentIndex() == 2; }));
    EXPECT_NE(harness.findItem(u"app-media-gallery-item-2"_s), nullptr);
    EXPECT_EQ(state->counterInset(), AppMediaGalleryPageState::kCounterInset);
    EXPECT_EQ(counter(), u"3 из 3"_s);
}

// 10 000 references from the service: every third blank, a third the same
// fifty, the rest distinct with white space around. The gallery opens on a
// valid page whatever the initial index.
struct HugeCase {
    int initialIndex;
    int expectedPage;
};

class GalleryRouteHuge : public GalleryRoute, public testing::WithParamInterface<HugeCase> {};

TEST_P(GalleryRouteHuge, OpensOnAValidPage)
{
    QStringList urls;
    urls.reserve(10'000);
    for (int i = 0; i < 10'000; ++i) {
        if (i % 3 == 0)
            urls << u"  "_s;
        else if (i % 3 == 1)
            urls << u"demo://горы-%1"_s.arg(i % 50);
        else
            urls << u" https://media.example/p%1.jpg\n"_s.arg(i);
    }
    test::TaskProbe<void> shown(openAppMediaGallery(*navigator, urls, {.initialIndex = GetParam().initialIndex}));
    ASSERT_TRUE(opened());
    // 50 folded repeats and 3 333 distinct pictures.
    ASSERT_EQ(state->count(), 3'383);
    EXPECT_EQ(state->currentIndex(), GetParam().expectedPage);
    EXPECT_EQ(counter(), u"%1 из 3383"_s.arg(GetParam().expectedPage + 1));
    const QString pageKey = u"app-media-gallery-item-%1"_s.arg(GetParam().expectedPage);
    EXPECT_TRUE(test::waitUntil([&] { return harness.findItem(pageKey) != nullptr; }));
    // Only the current page and its neighbours are built, not thousands.
    auto* content = harness.findItem(u"app-media-gallery-pages"_s)->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(content, nullptr);
    const QList<QQuickItem*> children = content->childItems();
    const auto built = std::count_if(children.begin(), children.end(),
        [](QQuickItem* child) { return child->objectName().startsWith(u"app-media-gallery-item-"_s); });
    EXPECT_GE(built, 1);
    EXPECT_LE(built, 4);
    key(Qt::Key_Escape);
    ASSERT_TRUE(shown.wait());
}

INSTANTIATE_TEST_SUITE_P(InitialIndices, GalleryRouteHuge,
    testing::Values(HugeCase{-5, 0}, HugeCase{0, 0}, HugeCase{3, 1}, HugeCase{9'999, 3'382},
        HugeCase{20'000, 3'382}));

// The full-screen dialog route in its see-through form: a black barrier
// fades in over the page below, which stays built and drawn.
TEST(GalleryRouteBarrier, TheBarrierIsBlackAndFadesInOverAPageThatStaysBuilt)
{
    test::QmlHarness harness{QSize(480, 640)};
    UiServices::forEngine(&harness.engine())->theme().setReduceMotion(false);
    ASSERT_TRUE(harness.loadText(kRoot)) << harness.errors().toStdString();
    auto* navigator = harness.root()->property("navigator").value<TolvaneNavigator*>();
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 1 && harness.findItem(u"gallery-home-page"_s); }));
    QTest::qWait(400);
    QQuickItem* home = harness.findItem(u"gallery-home-page"_s);

    test::TaskProbe<void> shown(openAppMediaGallery(*navigator, {u"demo://горы"_s}));
    const QString barrierName = u"route-barrier-%1"_s.arg(navigator->currentRouteId());
    QQuickItem* barrier = harness.findItem(barrierName);
    ASSERT_NE(barrier, nullptr);
    EXPECT_TRUE(barrier->isVisible());
    EXPECT_EQ(barrier->property("color").value<QColor>(), QColor(Qt::black));
    EXPECT_LT(barrier->opacity(), 1.0);
    ASSERT_TRUE(test::waitUntil([&] { return barrier->opacity() == 1.0; }));
    // Opened through and through, the page below is neither covered nor gone.
    QTest::qWait(100);
    EXPECT_TRUE(home->isVisible());
    EXPECT_TRUE(home->parentItem()->isVisible());
    QQuickItem* homeFrame = home;
    while (homeFrame && !homeFrame->objectName().startsWith(u"route-"_s))
        homeFrame = homeFrame->parentItem();
    ASSERT_NE(homeFrame, nullptr);
    EXPECT_FALSE(homeFrame->property("covered").toBool());
    EXPECT_TRUE(homeFrame->isVisible());

    QTest::keyClick(harness.window(), Qt::Key_Escape);
    ASSERT_TRUE(shown.wait());
    EXPECT_EQ(harness.findItem(barrierName), nullptr);
}

// What the opener asks of any navigator: one see-through full-screen dialog
// with a black barrier that Esc and back may close, and nothing more.
TEST(GalleryRouteRequest, OneSeeThroughFullScreenDialogWithABlackBarrier)
{
    FakeUiHost host;
    test::TaskProbe<void> shown(openAppMediaGallery(host, {u" demo://горы "_s, u"demo://горы"_s}));
    ASSERT_EQ(host.countOf(u"push"_s), 1);
    const RouteRequest* request = host.request(host.top());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->name, u"app-media-gallery"_s);
    EXPECT_EQ(request->url, appMediaGalleryRouteUrl());
    EXPECT_EQ(request->kind, RouteKind::FullScreenDialog);
    EXPECT_FALSE(request->opaque);
    EXPECT_TRUE(request->dismissible);
    EXPECT_EQ(request->barrierColor, QColor(Qt::black));
    auto* route = request->properties.value(u"gallery"_s).value<QObject*>();
    auto* gallery = qobject_cast<AppMediaGalleryRoute*>(route);
    ASSERT_NE(gallery, nullptr);
    // Equal references fold into one page when nothing is told per item.
    EXPECT_EQ(gallery->urls(), QStringList{u"demo://горы"_s});
    EXPECT_FALSE(shown.done());
    host.answer(host.top(), {});
    ASSERT_TRUE(shown.wait());
    EXPECT_EQ(host.countOf(u"push"_s), 1);
}

// A caller's bottom overlay is made for the current page, 12 from the sides
// and the bottom.
TEST(GalleryPageBottom, TheBottomOverlayFollowsTheCurrentPage)
{
    test::QmlHarness harness{QSize(480, 640)};
    UiServices::forEngine(&harness.engine())->theme().setReduceMotion(true);
    ASSERT_TRUE(harness.loadText(R"(
import QtQuick
import Vesk.Ui
AppMediaGalleryPage {
    width: 480; height: 640
    urls: ["demo://горы", "demo://море"]
    bottomBuilder: Component {
        Rectangle {
            property int index: -1
            readonly property string text: "Подпись " + index
            objectName: "bottom-caption"
            implicitHeight: 40
            color: "#80000000"
            Text { anchors.centerIn: parent; text: parent.text; color: "white" }
        }
    }
}
)")) << harness.errors().toStdString();
    auto* page = qobject_cast<QQuickItem*>(harness.root());
    page->forceActiveFocus();
    QQuickItem* caption = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (caption = harness.findItem(u"bottom-caption"_s)) != nullptr; }));
    EXPECT_EQ(caption->property("text").toString(), u"Подпись 0"_s);
    const QRectF box = caption->mapRectToScene(QRectF(0, 0, caption->width(), caption->height()));
    EXPECT_DOUBLE_EQ(box.left(), 12);
    EXPECT_DOUBLE_EQ(box.right(), 480 - 12);
    EXPECT_DOUBLE_EQ(box.bottom(), 640 - 12);
    QTest::keyClick(harness.window(), Qt::Key_Right);
    ASSERT_TRUE(test::waitUntil([&] { return caption->property("text").toString() == u"Подпись 1"_s; }));
}

} // namespace
} // namespace vesk
