#include "shared/gallery/app_media_gallery_page_state.h"
#include "shared/media_viewer/mature_content_gate_state.h"
#include "shared/services/ui_services.h"
#include "shared/testing/fake_ui_host.h"
#include "shared/theme/tolvane_theme.h"

#include "tests/shared/gallery/gallery_steps.h"
#include "tests/support/qml_harness.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

const QByteArray kGallery = R"(
import QtQuick
import Vesk.Ui
Item {
    width: 480; height: 640
    property int closes: 0
    property var saves: []
    property alias gallery: gallery
    property alias urls: gallery.urls
    AppMediaGalleryPage {
        id: gallery
        anchors.fill: parent
        onCloseRequested: parent.closes++
        onSaveRequested: (index) => parent.saves = parent.saves.concat([index])
    }
}
)";

class GalleryPageQml : public testing::Test {
protected:
    void open(const QVariantMap& properties, bool animations = false)
    {
        UiServices::forEngine(&harness.engine())->theme().setReduceMotion(!animations);
        ASSERT_TRUE(harness.loadText(kGallery)) << harness.errors().toStdString();
        gallery = harness.root()->property("gallery").value<QQuickItem*>();
        ASSERT_NE(gallery, nullptr);
        for (auto it = properties.begin(); it != properties.end(); ++it)
            gallery->setProperty(it.key().toUtf8().constData(), it.value());
        state = gallery->property("galleryState").value<AppMediaGalleryPageState*>();
        ASSERT_NE(state, nullptr);
        pager = harness.findItem(u"app-media-gallery-pages"_s);
        ASSERT_NE(pager, nullptr);
        gallery->forceActiveFocus();
        QTest::qWait(20);
    }

    [[nodiscard]] QString counter() const { return test::galleryCounter(harness); }

    void key(Qt::Key k) { test::pressGalleryKey(harness, k); }

    [[nodiscard]] QQuickItem* menuButton() { return harness.findItem(u"app-media-gallery-menu"_s); }

    [[nodiscard]] QList<QQuickItem*> menuEntries() { return test::openGalleryMenu(harness); }
    void closeMenu() { test::closeGalleryMenu(harness, gallery); }

    test::QmlHarness harness{QSize(480, 640)};
    QQuickItem* gallery = nullptr;
    QQuickItem* pager = nullptr;
    AppMediaGalleryPageState* state = nullptr;
};

TEST_F(GalleryPageQml, OneItemShowsNoCounter)
{
    open({{u"urls"_s, QStringList{u"demo://горы"_s}}});
    EXPECT_EQ(counter(), u""_s);
    key(Qt::Key_Right);
    EXPECT_EQ(state->currentIndex(), 0);
}

TEST_F(GalleryPageQml, KeysTurnBetweenPagesAndStopAtTheEnds)
{
    open({{u"urls"_s, QStringList{u"demo://горы"_s, u"demo://море"_s}}});
    EXPECT_EQ(counter(), u"1 из 2"_s);
    key(Qt::Key_Left);
    EXPECT_EQ(state->currentIndex(), 0);
    key(Qt::Key_Right);
    ASSERT_TRUE(test::waitUntil([&] { return state->currentIndex() == 1; }));
    EXPECT_EQ(counter(), u"2 из 2"_s);
    EXPECT_DOUBLE_EQ(pager->property("contentX").toDouble(), 480);
    key(Qt::Key_Right);
    EXPECT_EQ(state->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(pager->property("contentX").toDouble(), 480);
}

TEST_F(GalleryPageQml, WithAnimationsAKeyGlidesToTheNextPage)
{
    open({{u"urls"_s, QStringList{u"demo://горы"_s, u"demo://море"_s, u"demo://лес"_s}}}, true);
    key(Qt::Key_Right);
    // Mid-way the pager is between the pages.
    const double early = pager->property("contentX").toDouble();
    EXPECT_LT(early, 480);
    ASSERT_TRUE(test::waitUntil([&] { return state->currentIndex() == 1; }));
    EXPECT_DOUBLE_EQ(pager->property("contentX").toDouble(), 480);
    EXPECT_EQ(counter(), u"2 из 3"_s);
}

TEST_F(GalleryPageQml, EscapeAndTheCloseButtonClose)
{
    open({{u"urls"_s, QStringList{u"demo://горы"_s}}});
    key(Qt::Key_Escape);
    EXPECT_EQ(harness.root()->property("closes").toInt(), 1);
    QQuickItem* close = harness.findItem(u"app-media-gallery-close"_s);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->property("label").toString(), u"Закрыть просмотр"_s);
    ASSERT_TRUE(harness.click(close));
    EXPECT_EQ(harness.root()->property("closes").toInt(), 2);
}

TEST_F(GalleryPageQml, AZoomedPictureStopsThePagerAndTheSwipeDownWhichOtherwiseCloses)
{
    open({{u"urls"_s, QStringList{u"demo://горы"_s, u"demo://море"_s}}});
    QQuickItem* zoom = harness.findItem(u"app-media-gallery-zoom-0"_s);
    ASSERT_NE(zoom, nullptr);
    QTest::mouseDClick(harness.window(), Qt::LeftButton, {}, QPoint(240, 320));
    ASSERT_TRUE(test::waitUntil([&] { return zoom->property("zoomedIn").toBool(); }));
    EXPECT_TRUE(state->pagingLocked());
    EXPECT_FALSE(pager->property("interactive").toBool());
    QPointingDevice* device = QTest::createTouchDevice();
    auto drag = [&](QPoint from, QPoint by) {
        QTest::touchEvent(harness.window(), device).press(0, from);
        for (int i = 1; i <= 10; ++i) {
            QTest::touchEvent(harness.window(), device).move(0, from + by * i / 10);
            QTest::qWait(4);
        }
        QTest::touchEvent(harness.window(), device).release(0, from + by);
        QTest::qWait(20);
    };
    drag(QPoint(240, 150), QPoint(0, 250));
    EXPECT_EQ(harness.root()->property("closes").toInt(), 0);

    QTest::mouseDClick(harness.window(), Qt::LeftButton, {}, QPoint(240, 320));
    ASSERT_TRUE(test::waitUntil([&] { return !zoom->property("zoomedIn").toBool(); }));
    EXPECT_FALSE(state->pagingLocked());
    EXPECT_TRUE(pager->property("interactive").toBool());
    drag(QPoint(240, 150), QPoint(0, 250));
    EXPECT_EQ(harness.root()->property("closes").toInt(), 1);
}

TEST_F(GalleryPageQml, AHiddenMaturePageLoadsNothingAndOffersNoDownloadUntilRevealed)
{
    open({{u"urls"_s, QStringList{u"demo://горы"_s, u"demo://море"_s}},
        {u"matureAt"_s, QVariantList{QVariant(), true}}});
    // Page 1 is built ahead (one page either side) but creates no image.
    ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(u"app-media-gallery-item-1"_s) != nullptr; }));
    EXPECT_EQ(harness.findItem(u"app-media-gallery-image-1"_s), nullptr);
    EXPECT_NE(harness.findItem(u"app-media-gallery-image-0"_s), nullptr);

    key(Qt::Key_Right);
    ASSERT_TRUE(test::waitUntil([&] { return state->currentIndex() == 1; }));
    // Current now: the gate covers it, and it may not be saved.
    EXPECT_FALSE(menuButton()->isVisible());
    QQuickItem* gate = harness.findItem(u"app-media-gallery-gate-1"_s);
    ASSERT_NE(gate, nullptr);
    auto* gateState = gate->findChild<MatureContentGateState*>();
    ASSERT_NE(gateState, nullptr);
    FakeUiHost host;
    gateState->setUiHost(&host);
    host.scriptAnswer(MatureContentGateState::confirmRouteName(), true);
    QQuickItem* reveal = nullptr;
    for (QQuickItem* item : gate->findChildren<QQuickItem*>())
        if (item->objectName() == u"mature-content-reveal"_s)
            reveal = item;
    ASSERT_NE(reveal, nullptr);
    ASSERT_TRUE(harness.click(reveal));
    ASSERT_TRUE(test::waitUntil([&] { return state->isRevealed(1); }));
    EXPECT_NE(harness.findItem(u"app-media-gallery-image-1"_s), nullptr);
    const QList<QQuickItem*> entries = menuEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->objectName(), u"app-media-gallery-download"_s);
    EXPECT_EQ(entries[0]->property("text").toString(), u"Скачать"_s);
}

TEST_F(GalleryPageQml, ASaveRefusedPerItemHidesTheEntryButKeepsTheActionsInOrder)
{
    open({{u"urls"_s, QStringList{u"demo://горы"_s, u"demo://море"_s}},
        {u"saveAllowedAt"_s, QVariantList{false, QVariant()}}});
    ASSERT_TRUE(gallery->setProperty("menuActions",
        QVariant::fromValue(harness.engine().evaluate(
            uR"((i) => [{ icon: "share", label: "Поделиться " + i, onSelect: () => {} },
                        { icon: "flag", label: "Пожаловаться", onSelect: () => {} }])"_s))));
    QList<QQuickItem*> entries = menuEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->property("text").toString(), u"Поделиться 0"_s);
    EXPECT_EQ(entries[1]->property("text").toString(), u"Пожаловаться"_s);
    closeMenu();

    key(Qt::Key_Right);
    ASSERT_TRUE(test::waitUntil([&] { return state->currentIndex() == 1; }));
    entries = menuEntries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->objectName(), u"app-media-gallery-download"_s);
    EXPECT_EQ(entries[1]->property("text").toString(), u"Поделиться 1"_s);
    ASSERT_TRUE(harness.click(entries[0]));
    ASSERT_TRUE(test::waitUntil([&] { return state->saving(); }));
    EXPECT_EQ(harness.root()->property("saves").toList(), QVariantList{1});
    entries = menuEntries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->property("text").toString(), u"Сохранение…"_s);
    EXPECT_FALSE(entries[0]->isEnabled());
    harness.click(entries[0]);
    EXPECT_EQ(harness.root()->property("saves").toList().size(), 1);
}

// The gallery's screens kept as pictures in each palette (under Xvfb by its
// own ctest entry, offscreen otherwise). The gallery is black in both.
class GalleryShots : public GalleryPageQml, public testing::WithParamInterface<bool> {
protected:
    void openIn(const QVariantMap& properties)
    {
        UiServices::forEngine(&harness.engine())->theme().setDark(GetParam());
        open(properties);
        harness.window()->show();
        QTest::qWait(400);
    }

    QImage keep(const QString& what)
    {
        const QImage shot = harness.grab();
        QDir().mkpath(vesk::test::artifactFolder());
        const QString name = QStringLiteral("gallery-%1-%2-%3.png")
                                 .arg(what, GetParam() ? u"dark"_s : u"light"_s, QGuiApplication::platformName());
        EXPECT_TRUE(shot.save(vesk::test::artifactFolder() + u'/' + name));
        return shot;
    }
};

// Mean grey of a square around a point.
int greyAround(const QImage& image, QPoint centre, int half = 6)
{
    int sum = 0;
    int n = 0;
    for (int y = centre.y() - half; y <= centre.y() + half; ++y)
        for (int x = centre.x() - half; x <= centre.x() + half; ++x, ++n)
            sum += qGray(image.pixel(x, y));
    return sum / n;
}

TEST_P(GalleryShots, PicturePageWithHudMenuAndCounter)
{
    openIn({{u"urls"_s, QStringList{u"demo://горы"_s, u"demo://море"_s}},
        {u"menuActions"_s, QVariant::fromValue(harness.engine().evaluate(
            uR"((i) => [{ icon: "share", label: "Поделиться", onSelect: () => {} }])"_s))}});
    const QImage picture = keep(u"picture"_s);
    ASSERT_FALSE(picture.isNull());
    // The counter pill and the close button stand out of the black.
    QQuickItem* pill = harness.findItem(u"app-media-gallery-counter"_s);
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->property("text").toString(), u"1 из 2"_s);
    // White 16 pt semibold over a 48 % black pill, with a shadow under it.
    const QFont font = pill->property("font").value<QFont>();
    EXPECT_EQ(font.pointSizeF(), 16.0);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_TRUE(pill->property("shadowed").toBool());
    EXPECT_NEAR(pill->property("color").value<QColor>().alphaF(), 0.48, 0.01);
    const QPointF closeCentre = harness.findItem(u"app-media-gallery-close"_s)->mapToScene(QPointF(24, 24));
    EXPECT_NE(greyAround(picture, closeCentre.toPoint(), 12), 0);

    ASSERT_FALSE(menuEntries().isEmpty());
    const QImage menu = keep(u"menu"_s);
    EXPECT_NE(menu, picture);
}

TEST_P(GalleryShots, CoveredMaturePage)
{
    openIn({{u"urls"_s, QStringList{u"demo://горы"_s}}, {u"matureContent"_s, true}});
    QQuickItem* gate = harness.findItem(u"app-media-gallery-gate-0"_s);
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->property("covered").toBool());
    const QImage covered = keep(u"mature"_s);
    EXPECT_FALSE(menuButton()->isVisible());
    EXPECT_FALSE(covered.isNull());
}

TEST_P(GalleryShots, VideoPageStandIn)
{
    openIn({{u"urls"_s, QStringList{u"https://media.example/v.mp4"_s, u"demo://море"_s}},
        {u"videoAt"_s, QVariantList{true, false}}, {u"posterUrls"_s, QStringList{u"demo://горы"_s, u""_s}}});
    ASSERT_NE(harness.findItem(u"app-media-gallery-video-0"_s), nullptr);
    ASSERT_NE(harness.findItem(u"app-media-gallery-video-stand-in-0"_s), nullptr);
    EXPECT_EQ(state->counterInset(), AppMediaGalleryPageState::kVideoCounterInset);
    const QImage video = keep(u"video"_s);
    // The white play mark in the middle.
    EXPECT_GT(greyAround(video, QPoint(240, 320), 3), 200);
}

INSTANTIATE_TEST_SUITE_P(Palettes, GalleryShots, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Dark" : "Light"); });

} // namespace
} // namespace vesk
