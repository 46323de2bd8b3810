#include "shared/media_viewer/mature_content_gate_state.h"
#include "shared/media_zoom/pinch_zoom_media_state.h"
#include "shared/navigation/tolvane_navigator.h"
#include "shared/testing/fake_ui_host.h"

#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QPointingDevice>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vesk {
namespace {

// ---- mature content gate ---------------------------------------------------

const QByteArray kGate = R"(
import QtQuick
import Vesk.Ui
Item {
    width: 300; height: 300
    property int clicks: 0
    property int reveals: 0
    property alias mature: gate.mature
    property alias contentId: gate.contentId
    MatureContentGate {
        id: gate
        objectName: "gate"
        anchors.fill: parent
        mature: false
        contentId: "a#0"
        onRevealed: parent.reveals++
        // Fine, high-contrast detail: one-pixel stripes.
        Row {
            objectName: "stripes"
            Repeater {
                model: 300
                Rectangle { width: 1; height: 300; color: index % 2 ? "white" : "black" }
            }
        }
        MouseArea { objectName: "child-area"; anchors.fill: parent; onClicked: gate.parent.clicks++ }
    }
}
)";

class QmlMatureGateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.loadText(kGate)) << harness.errors().toStdString();
        auto* gate = harness.findItem(QStringLiteral("gate"));
        ASSERT_NE(gate, nullptr);
        state = gate->findChild<MatureContentGateState*>();
        ASSERT_NE(state, nullptr);
        state->setUiHost(&host);
    }
    [[nodiscard]] bool coverVisible()
    {
        QQuickItem* clip = harness.findItem(QStringLiteral("mature-content-clip"));
        return clip && clip->isVisible();
    }
    test::QmlHarness harness{QSize(300, 300)};
    FakeUiHost host;
    MatureContentGateState* state = nullptr;
};

TEST_F(QmlMatureGateTest, NotMatureLeavesTheChildUntouchedAndClickable)
{
    EXPECT_FALSE(coverVisible());
    ASSERT_TRUE(harness.click(QStringLiteral("child-area")));
    EXPECT_EQ(harness.root()->property("clicks").toInt(), 1);
    const QImage shot = harness.grab();
    EXPECT_EQ(QColor(shot.pixel(10, 150)).lightness() > 128, QColor(shot.pixel(11, 150)).lightness() <= 128);
}

TEST_F(QmlMatureGateTest, CoveredShowsNoTraceOfTheChildAndTakesNoInputForIt)
{
    harness.root()->setProperty("mature", true);
    ASSERT_TRUE(coverVisible());
    QQuickItem* cover = harness.findItem(QStringLiteral("mature-content-gate"));
    ASSERT_NE(cover, nullptr);
    QObject* blurred = nullptr;
    for (QQuickItem* layer : cover->childItems()) {
        if (layer->metaObject()->indexOfProperty("ready") >= 0) {
            blurred = layer;
        }
    }
    ASSERT_NE(blurred, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return blurred->property("ready").toBool(); }));
    const QImage shot = harness.grab();
    // Away from the label, neighbouring columns agree and sit near the
    // stripes' mean: the pattern left no trace.
    for (const QPoint probe : {QPoint(20, 20), QPoint(150, 40), QPoint(280, 260), QPoint(41, 250)}) {
        const int here = qGray(shot.pixel(probe));
        EXPECT_NEAR(here, qGray(shot.pixel(probe + QPoint(1, 0))), 12) << probe.x() << "," << probe.y();
        EXPECT_NEAR(here, 128, 30) << probe.x() << "," << probe.y();
    }
    // A click on the cover asks; it never reaches the child.
    ASSERT_TRUE(harness.click(QStringLiteral("mature-content-reveal")));
    EXPECT_EQ(harness.root()->property("clicks").toInt(), 0);
    EXPECT_EQ(host.countOf(QStringLiteral("push")), 1);
    EXPECT_EQ(host.request(host.top())->url, MatureContentGateState::confirmDialogUrl());
}

TEST_F(QmlMatureGateTest, RevealsOnceOnConfirmationAndCoversANewItem)
{
    harness.root()->setProperty("mature", true);
    host.scriptAnswer(MatureContentGateState::confirmRouteName(), false);
    ASSERT_TRUE(harness.click(QStringLiteral("mature-content-reveal")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(coverVisible());
    EXPECT_EQ(harness.root()->property("reveals").toInt(), 0);

    host.scriptAnswer(MatureContentGateState::confirmRouteName(), true);
    ASSERT_TRUE(harness.click(QStringLiteral("mature-content-reveal")));
    ASSERT_TRUE(test::waitUntil([&] { return !coverVisible(); }));
    EXPECT_EQ(harness.root()->property("reveals").toInt(), 1);
    ASSERT_TRUE(harness.click(QStringLiteral("child-area")));
    EXPECT_EQ(harness.root()->property("clicks").toInt(), 1);

    harness.root()->setProperty("contentId", QStringLiteral("b#1"));
    EXPECT_TRUE(coverVisible());
    EXPECT_EQ(harness.root()->property("reveals").toInt(), 1);
}

// ---- the media menu --------------------------------------------------------

const QByteArray kMenu = R"(
import QtQuick
import Vesk.Ui
Item {
    width: 400; height: 400
    property int downloads: 0
    property string chosen
    property bool withDownload: false
    property alias downloading: menu.downloading
    FullscreenMediaMenu {
        id: menu
        objectName: "media-menu"
        x: 300; y: 10
        downloadKey: "media-download"
        download: parent.withDownload ? function () { parent.downloads++ } : null
        actions: function () {
            return [{ icon: "share", label: "Поделиться", onSelect: function () { menu.parent.chosen = "share" } },
                    { icon: "flag", label: "Пожаловаться", onSelect: function () { menu.parent.chosen = "report" } }]
        }
    }
}
)";

QList<QQuickItem*> menuEntries(QObject* menuButton)
{
    QList<QQuickItem*> out;
    auto* menu = menuButton->property("menu").value<QObject*>();
    const int count = menu ? menu->property("count").toInt() : 0;
    for (int i = 0; i < count; ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        out << entry;
    }
    return out;
}

TEST(QmlFullscreenMediaMenu, OffersDownloadOnlyWhenGivenAndRunsTheChosenEntry)
{
    test::QmlHarness harness(QSize(400, 400));
    ASSERT_TRUE(harness.loadText(kMenu)) << harness.errors().toStdString();
    QQuickItem* button = harness.findItem(QStringLiteral("media-menu"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->width(), 48);
    ASSERT_TRUE(harness.click(button));
    auto* menu = button->property("menu").value<QObject*>();
    ASSERT_TRUE(test::waitUntil([&] { return menu->property("opened").toBool(); }));
    QList<QQuickItem*> entries = menuEntries(button);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->property("text").toString(), QStringLiteral("Поделиться"));
    EXPECT_EQ(entries[0]->height(), 48);
    ASSERT_TRUE(harness.click(entries[1]));
    EXPECT_EQ(harness.root()->property("chosen").toString(), QStringLiteral("report"));

    harness.root()->setProperty("withDownload", true);
    harness.root()->setProperty("downloading", true);
    ASSERT_TRUE(test::waitUntil([&] { return !menu->property("visible").toBool(); }));
    ASSERT_TRUE(harness.click(button));
    ASSERT_TRUE(test::waitUntil([&] { return menu->property("opened").toBool(); }));
    entries = menuEntries(button);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->objectName(), QStringLiteral("media-download"));
    EXPECT_EQ(entries[0]->property("text").toString(), QStringLiteral("Сохранение…"));
    EXPECT_FALSE(entries[0]->isEnabled());
    harness.click(entries[0]);
    EXPECT_EQ(harness.root()->property("downloads").toInt(), 0);

    harness.root()->setProperty("downloading", false);
    QTest::qWait(50);
    entries = menuEntries(button);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->property("text").toString(), QStringLiteral("Скачать"));
    ASSERT_TRUE(harness.click(entries[0]));
    EXPECT_EQ(harness.root()->property("downloads").toInt(), 1);
}

// The video player's menu: its longest entry is "Скопировать ссылку".
const QByteArray kWideMenu = R"(
import QtQuick
import Vesk.Ui
Item {
    FullscreenMediaMenu {
        objectName: "media-menu"
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 10
        downloadKey: "media-download"
        download: function () {}
        actions: [{ icon: "play_circle", label: "Открыть веск" },
                  { icon: "share", label: "Поделиться" },
                  { icon: "link", label: "Скопировать ссылку" },
                  { icon: "flag", label: "Пожаловаться" }]
    }
}
)";

struct MenuWidthCase {
    const char* name;
    int windowWidth;
    bool entriesFit; // the window has room for the widest entry
};

void PrintTo(const MenuWidthCase& row, std::ostream* out)
{
    *out << row.name;
}

class QmlFullscreenMediaMenuWidth : public ::testing::TestWithParam<MenuWidthCase> {};

TEST_P(QmlFullscreenMediaMenuWidth, ThePopupIsAsWideAsItsWidestEntryWithinTheWindow)
{
    const MenuWidthCase& row = GetParam();
    test::QmlHarness harness(QSize(row.windowWidth, 400));
    ASSERT_TRUE(harness.loadText(kWideMenu)) << harness.errors().toStdString();
    QQuickItem* button = harness.findItem(QStringLiteral("media-menu"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(harness.click(button));
    auto* menu = button->property("menu").value<QObject*>();
    ASSERT_TRUE(test::waitUntil([&] { return menu->property("opened").toBool(); }));
    QCoreApplication::processEvents();
    const QList<QQuickItem*> entries = menuEntries(button);
    ASSERT_EQ(entries.size(), 5);

    auto* list = menu->property("contentItem").value<QQuickItem*>();
    auto* background = menu->property("background").value<QQuickItem*>();
    ASSERT_TRUE(list && background);
    const QRectF popup = background->mapRectToScene(QRectF(0, 0, background->width(), background->height()));
    const QRectF visible = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    EXPECT_GE(popup.left(), 0);
    EXPECT_LE(popup.right(), row.windowWidth);
    EXPECT_TRUE(popup.contains(visible)) << "the entries sit inside the popup";

    qreal widest = 0;
    for (QQuickItem* entry : entries) {
        widest = std::max(widest, entry->implicitWidth());
    }
    if (!row.entriesFit) {
        EXPECT_LT(popup.width(), widest + 12);
        return;
    }
    EXPECT_DOUBLE_EQ(list->width(), widest) << "no wider than its widest entry";
    for (QQuickItem* entry : entries) {
        const QString label = entry->property("text").toString();
        SCOPED_TRACE(label.toStdString());
        EXPECT_GE(entry->width(), entry->implicitWidth());
        QQuickItem* text = nullptr;
        for (QQuickItem* child : entry->findChildren<QQuickItem*>()) {
            if (child->inherits("QQuickText")) {
                text = child;
            }
        }
        ASSERT_NE(text, nullptr);
        const qreal painted = text->property("contentWidth").toReal();
        EXPECT_GT(painted, 0);
        const QRectF drawn = text->mapRectToScene(QRectF(0, 0, painted, text->height()));
        EXPECT_LE(drawn.right(), visible.right()) << "cut off at the popup's right edge";
        EXPECT_GE(drawn.left(), visible.left());
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, QmlFullscreenMediaMenuWidth,
                         ::testing::Values(MenuWidthCase{"Wide", 640, true}, MenuWidthCase{"Narrow", 190, false}),
                         [](const ::testing::TestParamInfo<MenuWidthCase>& info) { return std::string(info.param.name); });

// ---- zoom ------------------------------------------------------------------

const QByteArray kZoom = R"(
import QtQuick
import Vesk.Ui
Item {
    width: 400; height: 600
    property alias list: list
    property alias navigator: nav
    TolvaneNavigator { id: nav }
    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        model: 6
        delegate: Item {
            width: ListView.view.width; height: 300
            PinchZoomMedia {
                objectName: "media-" + index
                anchors.fill: parent
                anchors.margins: 20
                minScale: 1; maxScale: 5
                navigator: nav
                Rectangle { objectName: "picture-" + index; anchors.fill: parent; color: "teal" }
            }
        }
    }
    MediaZoomViewport {
        objectName: "viewport"
        visible: false
        width: 400; height: 600
        active: true; maxScale: 5; doubleTapZoom: true
        Rectangle { anchors.fill: parent; color: "orange" }
    }
}
)";

class QmlMediaZoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.loadText(kZoom)) << harness.errors().toStdString();
        navigator = harness.root()->property("navigator").value<TolvaneNavigator*>();
        ASSERT_NE(navigator, nullptr);
    }
    [[nodiscard]] bool fullscreenShown()
    {
        QQuickItem* surface = harness.findItem(QStringLiteral("pinch-zoom-fullscreen"));
        return surface && surface->isVisible() && surface->window();
    }
    void openWithTwoFingers(QPointF a, QPointF b)
    {
        QTest::touchEvent(harness.window(), device).press(0, a.toPoint());
        // A stationary point would report a stale position: name it again.
        QTest::touchEvent(harness.window(), device).move(0, a.toPoint()).press(1, b.toPoint());
    }
    void liftTwoFingers(QPointF a, QPointF b)
    {
        QTest::touchEvent(harness.window(), device).release(0, a.toPoint()).release(1, b.toPoint());
    }
    test::QmlHarness harness{QSize(400, 600)};
    QPointingDevice* device = QTest::createTouchDevice();
    TolvaneNavigator* navigator = nullptr;
};

TEST_F(QmlMediaZoomTest, OneFingerScrollsTheListAndNeverOpensTheFullScreenView)
{
    QObject* list = harness.root()->property("list").value<QObject*>();
    QPoint at(200, 400);
    QTest::touchEvent(harness.window(), device).press(0, at);
    for (int i = 0; i < 20; ++i) {
        at.ry() -= 12;
        QTest::touchEvent(harness.window(), device).move(0, at);
        QTest::qWait(5);
    }
    QTest::touchEvent(harness.window(), device).release(0, at);
    EXPECT_GT(list->property("contentY").toDouble(), 50);
    EXPECT_FALSE(fullscreenShown());
}

TEST_F(QmlMediaZoomTest, ASecondFingerOpensTheViewWithThePointKeptAndItClosesEveryWay)
{
    QQuickItem* media = harness.findItem(QStringLiteral("media-0"));
    ASSERT_NE(media, nullptr);
    const QPointF a(100, 100);
    const QPointF b(200, 200);
    openWithTwoFingers(a, b);
    ASSERT_TRUE(test::waitUntil([&] { return fullscreenShown(); }));
    QObject* list = harness.root()->property("list").value<QObject*>();
    const double listY = list->property("contentY").toDouble();
    // Spread the fingers about the same midpoint to twice their distance.
    QTest::touchEvent(harness.window(), device).move(0, QPoint(50, 50)).move(1, QPoint(250, 250));
    QQuickItem* picture = harness.findItem(QStringLiteral("picture-0"));
    ASSERT_NE(picture, nullptr);
    // The midpoint (150, 150) was at (130, 130) of the picture, base 360 × 260;
    // the picture now fills the full-screen box, drawn at twice that size with
    // that point still under the fingers. Both fingers' moves count: the view
    // before the move, or one finger's move alone, keeps the point elsewhere
    // or at another scale. Touch moves land with the next frame: wait for it.
    QPointF underFingers;
    double drawnWidth = 0;
    const bool settled = test::waitUntil([&] {
        underFingers = picture->mapToScene(QPointF(130.0 / 360 * picture->width(), 130.0 / 260 * picture->height()));
        drawnWidth = picture->mapToScene(QPointF(picture->width(), 0)).x() - picture->mapToScene(QPointF(0, 0)).x();
        return picture->width() > 360 && std::abs(drawnWidth - 2 * picture->width()) <= 1
               && std::abs(underFingers.x() - 150) <= 1.5 && std::abs(underFingers.y() - 150) <= 1.5;
    });
    EXPECT_TRUE(settled) << "width " << picture->width() << " drawn " << drawnWidth << ", point under the fingers "
                         << underFingers.x() << ", " << underFingers.y();
    // The list beneath took none of the pinch.
    EXPECT_EQ(list->property("contentY").toDouble(), listY);
    EXPECT_FALSE(list->property("dragging").toBool());
    liftTwoFingers(QPointF(50, 50), QPointF(250, 250));
    EXPECT_TRUE(fullscreenShown());
    // The list keeps a box of the base size where the picture was.
    EXPECT_NEAR(media->implicitHeight(), 260, 0.5);

    // Esc closes it, and the picture is back in its place.
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !fullscreenShown(); }));
    EXPECT_EQ(picture->parentItem()->parentItem(), media);

    // The close button.
    openWithTwoFingers(a, b);
    liftTwoFingers(a, b);
    ASSERT_TRUE(test::waitUntil([&] { return fullscreenShown(); }));
    ASSERT_TRUE(harness.click(QStringLiteral("pinch-zoom-close")));
    ASSERT_TRUE(test::waitUntil([&] { return !fullscreenShown(); }));
    EXPECT_EQ(navigator->backEntryCount(), 0);

    // The system back closes the view and pops no page.
    RouteRequest page;
    page.url = QUrl(QStringLiteral("qrc:/none.qml"));
    navigator->push(page);
    navigator->push(page);
    openWithTwoFingers(a, b);
    liftTwoFingers(a, b);
    ASSERT_TRUE(test::waitUntil([&] { return fullscreenShown(); }));
    EXPECT_TRUE(navigator->back());
    ASSERT_TRUE(test::waitUntil([&] { return !fullscreenShown(); }));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->backEntryCount(), 0);
}

TEST_F(QmlMediaZoomTest, DoubleTapAndDoubleClickZoomAboutThePointAndBack)
{
    QQuickItem* viewport = harness.findItem(QStringLiteral("viewport"));
    ASSERT_NE(viewport, nullptr);
    viewport->setVisible(true);
    viewport->setZ(10);
    QObject* zoom = viewport->property("zoomState").value<QObject*>();
    ASSERT_NE(zoom, nullptr);
    QTest::mouseDClick(harness.window(), Qt::LeftButton, {}, QPoint(100, 120));
    ASSERT_TRUE(test::waitUntil([&] { return viewport->property("zoomedIn").toBool(); }));
    const QMatrix4x4 m = zoom->property("matrix").value<QMatrix4x4>();
    EXPECT_NEAR(m.map(QPointF(100, 120)).x(), 100, 0.01);
    EXPECT_NEAR(m(0, 0), 3, 1e-6);
    QTest::qWait(400);
    QTest::touchEvent(harness.window(), device).press(0, QPoint(300, 300));
    QTest::touchEvent(harness.window(), device).release(0, QPoint(300, 300));
    QTest::touchEvent(harness.window(), device).press(0, QPoint(300, 300));
    QTest::touchEvent(harness.window(), device).release(0, QPoint(300, 300));
    ASSERT_TRUE(test::waitUntil([&] { return !viewport->property("zoomedIn").toBool(); }));
}

TEST_F(QmlMediaZoomTest, ViewportPinchStaysWithinBoundsAndResetsWhenInactive)
{
    QQuickItem* viewport = harness.findItem(QStringLiteral("viewport"));
    ASSERT_NE(viewport, nullptr);
    viewport->setVisible(true);
    viewport->setZ(10);
    QObject* zoom = viewport->property("zoomState").value<QObject*>();
    auto scale = [&] { return double(zoom->property("matrix").value<QMatrix4x4>()(0, 0)); };
    // Spread far apart: the scale stops at 5.
    QTest::touchEvent(harness.window(), device).press(0, QPoint(190, 300));
    QTest::touchEvent(harness.window(), device).move(0, QPoint(190, 300)).press(1, QPoint(210, 300));
    for (int step = 1; step <= 10; ++step) {
        QTest::touchEvent(harness.window(), device).move(0, QPoint(190 - 15 * step, 300)).move(1, QPoint(210 + 15 * step, 300));
    }
    EXPECT_NEAR(scale(), 5, 1e-4);
    EXPECT_TRUE(viewport->property("zoomedIn").toBool());
    QTest::touchEvent(harness.window(), device).release(0, QPoint(40, 300)).release(1, QPoint(360, 300));

    // Zoomed in, the standard pinch takes over; pinching in past 1 snaps to
    // the identity and reports the return.
    QTest::touchEvent(harness.window(), device).press(0, QPoint(100, 300));
    QTest::touchEvent(harness.window(), device).move(0, QPoint(100, 300)).press(1, QPoint(300, 300));
    for (int step = 1; step <= 12; ++step) {
        QTest::touchEvent(harness.window(), device).move(0, QPoint(100 + 8 * step, 300)).move(1, QPoint(300 - 8 * step, 300));
    }
    QTest::touchEvent(harness.window(), device).release(0, QPoint(196, 300)).release(1, QPoint(204, 300));
    ASSERT_TRUE(test::waitUntil([&] { return !viewport->property("zoomedIn").toBool(); }));
    EXPECT_EQ(zoom->property("matrix").value<QMatrix4x4>(), QMatrix4x4());

    // Inactive: back to 1× once the frame has been drawn.
    QMetaObject::invokeMethod(zoom, "zoomIn");
    ASSERT_TRUE(viewport->property("zoomedIn").toBool());
    viewport->setProperty("active", false);
    EXPECT_TRUE(viewport->property("zoomedIn").toBool());
    ASSERT_TRUE(test::waitUntil([&] { return !viewport->property("zoomedIn").toBool(); }));
}

const QByteArray kViewportInList = R"(
import QtQuick
import Vesk.Ui
Flickable {
    width: 400; height: 600
    contentHeight: 2000
    MediaZoomViewport {
        objectName: "listed-viewport"
        y: 100; width: 400; height: 400
        active: true; maxScale: 5; doubleTapZoom: false
        Rectangle { anchors.fill: parent; color: "orange" }
    }
}
)";

TEST(QmlMediaZoomViewport, APinchInsideAScrollableFollowsBothFingersAndLeavesItStill)
{
    test::QmlHarness harness(QSize(400, 600));
    ASSERT_TRUE(harness.loadText(kViewportInList)) << harness.errors().toStdString();
    QQuickItem* viewport = harness.findItem(QStringLiteral("listed-viewport"));
    ASSERT_NE(viewport, nullptr);
    QObject* zoom = viewport->property("zoomState").value<QObject*>();
    ASSERT_NE(zoom, nullptr);
    QPointingDevice* device = QTest::createTouchDevice();
    // Two fingers 100 apart about (200, 300) spread to 200 apart while both
    // move 60 up, far past the drag distance of the list.
    QTest::touchEvent(harness.window(), device).press(0, QPoint(150, 300));
    QTest::touchEvent(harness.window(), device).move(0, QPoint(150, 300)).press(1, QPoint(250, 300));
    for (int step = 1; step <= 10; ++step) {
        QTest::touchEvent(harness.window(), device)
            .move(0, QPoint(150 - 5 * step, 300 - 6 * step))
            .move(1, QPoint(250 + 5 * step, 300 - 6 * step));
        QTest::qWait(5);
    }
    // The scene point that was under the fingers, (200, 200) of the viewport,
    // is under their midpoint (200, 140) at twice the size.
    QPointF mapped;
    double scale = 0;
    const bool followed = test::waitUntil([&] {
        const QMatrix4x4 m = zoom->property("matrix").value<QMatrix4x4>();
        scale = m(0, 0);
        mapped = m.map(QPointF(200, 200));
        return std::abs(scale - 2) < 1e-3 && std::abs(mapped.x() - 200) < 0.5 && std::abs(mapped.y() - 140) < 0.5;
    });
    EXPECT_TRUE(followed) << "scale " << scale << ", point at " << mapped.x() << ", " << mapped.y();
    EXPECT_EQ(harness.root()->property("contentY").toDouble(), 0);
    EXPECT_FALSE(harness.root()->property("dragging").toBool());
    QTest::touchEvent(harness.window(), device).release(0, QPoint(100, 240)).release(1, QPoint(300, 240));
}

const QByteArray kZoomedBuilder = R"(
import QtQuick
import Vesk.Ui
Item {
    width: 400; height: 600
    property url picture
    PinchZoomMedia {
        objectName: "built-media"
        x: 0; y: 0; width: 400; height: 400
        minScale: 1; maxScale: 5
        zoomedComponent: Component { Rectangle { objectName: "zoomed-view"; color: "navy" } }
        Item {
            anchors.fill: parent
            Image { objectName: "shown-image"; anchors.fill: parent; fillMode: Image.PreserveAspectFit; source: picture }
        }
    }
}
)";

TEST(QmlPinchZoomMedia, WithABuiltViewTheFingersAreMatchedOnTheFirstLoadedImage)
{
    QTemporaryDir folder;
    QImage wide(800, 400, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    const QString path = folder.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(wide.save(path));
    test::QmlHarness harness(QSize(400, 600));
    ASSERT_TRUE(harness.loadText(kZoomedBuilder, {{QStringLiteral("picture"), QUrl::fromLocalFile(path)}}))
        << harness.errors().toStdString();
    QQuickItem* image = harness.findItem(QStringLiteral("shown-image"));
    ASSERT_TRUE(test::waitUntil([&] { return image->property("status").toInt() == 1; }));
    QQuickItem* media = harness.findItem(QStringLiteral("built-media"));
    auto* state = media->findChild<PinchZoomMediaState*>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(firstLoadedImage(media), image);
    // The picture is drawn 400 × 200 at y 100; fingers about (100, 150) are
    // at a quarter of its width and a quarter of its height.
    QPointingDevice* device = QTest::createTouchDevice();
    QTest::touchEvent(harness.window(), device).press(0, QPoint(50, 100));
    QTest::touchEvent(harness.window(), device).move(0, QPoint(50, 100)).press(1, QPoint(150, 200));
    QTest::touchEvent(harness.window(), device).release(0, QPoint(50, 100)).release(1, QPoint(150, 200));
    ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(QStringLiteral("zoomed-view")) != nullptr; }));
    EXPECT_EQ(state->focus().contentSize, QSizeF(800, 400));
    EXPECT_NEAR(state->focus().fraction.x(), 0.25, 1e-6);
    EXPECT_NEAR(state->focus().fraction.y(), 0.25, 1e-6);
    // The child stayed where it was: only the built view is full screen.
    EXPECT_EQ(image->parentItem()->parentItem()->parentItem(), media);
}

// ---- swipe-down dismissal ---------------------------------------------------

const QByteArray kSwipe = R"(
import QtQuick
import Vesk.Ui
Item {
    width: 400; height: 600
    property int dismissals: 0
    property alias dismissEnabled: swipe.dismissEnabled
    SwipeDownToDismiss {
        id: swipe
        objectName: "swipe"
        anchors.fill: parent
        dismissDistance: 108
        onDismissed: parent.dismissals++
        ListView {
            objectName: "pager"
            anchors.fill: parent
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            model: 3
            delegate: Rectangle { width: 400; height: 600; color: index % 2 ? "black" : "grey" }
        }
    }
}
)";

TEST(QmlSwipeDownToDismiss, ALongDragDownDismissesWhileThePagerKeepsItsSwipes)
{
    test::QmlHarness harness(QSize(400, 600));
    ASSERT_TRUE(harness.loadText(kSwipe)) << harness.errors().toStdString();
    QPointingDevice* device = QTest::createTouchDevice();
    QObject* pager = harness.findItem(QStringLiteral("pager"));
    QQuickItem* content = harness.findItem(QStringLiteral("swipe-down-dismiss-content"));
    ASSERT_NE(content, nullptr);
    auto drag = [&](QPoint from, QPoint by, int steps) {
        QTest::touchEvent(harness.window(), device).press(0, from);
        for (int i = 1; i <= steps; ++i) {
            QTest::touchEvent(harness.window(), device).move(0, from + by * i / steps);
            QTest::qWait(4);
        }
        QTest::touchEvent(harness.window(), device).release(0, from + by);
    };
    // Sideways: the pager turns, the content never moves down.
    drag(QPoint(350, 300), QPoint(-300, 10), 15);
    EXPECT_GT(pager->property("contentX").toDouble(), 10);
    EXPECT_DOUBLE_EQ(content->y(), 0);
    EXPECT_EQ(harness.root()->property("dismissals").toInt(), 0);

    // Switched off, nothing follows; switched on, a long drag dismisses.
    harness.root()->setProperty("dismissEnabled", false);
    drag(QPoint(200, 100), QPoint(0, 200), 10);
    EXPECT_EQ(harness.root()->property("dismissals").toInt(), 0);
    harness.root()->setProperty("dismissEnabled", true);
    drag(QPoint(200, 100), QPoint(0, 200), 10);
    EXPECT_EQ(harness.root()->property("dismissals").toInt(), 1);
}

} // namespace
} // namespace vesk
