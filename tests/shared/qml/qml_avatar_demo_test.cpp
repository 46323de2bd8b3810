// The avatar, the demo media views and the cached image view offscreen:
// which pieces they build, found by objectName.
#include "core/media/cache/app_media_cache.h"
#include "core/media/media_download_gate.h"
#include "core/util/async/qt_timer_source.h"
#include "shared/image/cached_app_image_state.h"
#include "shared/services/ui_services.h"
#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

QString letterOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

double letterOpacity(QQuickItem* item)
{
    return item ? item->property("color").value<QColor>().alphaF() : -1;
}

class QmlAvatarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppMediaCache::Options options;
        options.gate = &gate;
        options.timers = &timers;
        options.base = folder.path();
        cache = std::make_unique<AppMediaCache>(std::move(options));
        UiServices::forEngine(&harness.engine())->setMediaCache(cache.get());
    }

    bool load(const QByteArray& body)
    {
        return harness.loadText("import QtQuick\nimport Vesk.Ui\nItem {\n width: 400; height: 400\n" + body + "\n}\n");
    }

    test::QmlHarness harness{QSize(400, 400)};
    QTemporaryDir folder;
    QtTimerSource timers;
    MediaDownloadGate gate{4};
    std::unique_ptr<AppMediaCache> cache;
};

TEST_F(QmlAvatarTest, AnEmptyNameShowsVAndIsAnnouncedWithTheUsername)
{
    ASSERT_TRUE(load(R"qml(UserAvatar { objectName: "avatar"; username: "anna"; size: 48 })qml")) << harness.errors().toStdString();
    QQuickItem* avatar = harness.findItem(u"avatar"_s);
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->width(), 48);
    EXPECT_EQ(letterOf(harness.findItem(u"avatar-initial-letter"_s)), u"V"_s);
    EXPECT_EQ(letterOpacity(harness.findItem(u"avatar-initial-letter"_s)), 1.0);
    EXPECT_NE(harness.findItem(u"user-avatar-frame-clip"_s), nullptr);
    EXPECT_EQ(avatar->property("initial").toString(), u"V"_s);
    EXPECT_EQ(QQmlProperty::read(avatar, u"Accessible.name"_s, qmlContext(avatar)).toString(), u"Аватар anna"_s);
}

TEST_F(QmlAvatarTest, TheInitialIsDimmedWhileLoadingAndFullWhenTheImageFails)
{
    // The trusted media host has nothing listening in the test's network: the load fails.
    ASSERT_TRUE(load(R"qml(UserAvatar { objectName: "avatar"; displayName: "Борис"; avatarUrl: " https://cdn.vesk.test/b.png "; size: 56 })qml"))
        << harness.errors().toStdString();
    QQuickItem* letter = harness.findItem(u"avatar-initial-letter"_s);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letterOf(letter), u"Б"_s);
    EXPECT_NEAR(letterOpacity(letter), 0.55, 0.01);
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* now = harness.findItem(u"avatar-initial-letter"_s);
        return now && letterOpacity(now) > 0.99;
    }, std::chrono::seconds(20)));
}

TEST_F(QmlAvatarTest, ADemoAvatarNeverTouchesTheImageCache)
{
    ASSERT_TRUE(load(R"qml(UserAvatar { objectName: "avatar"; displayName: "Demo"; avatarUrl: "demo://city"; size: 48 })qml"))
        << harness.errors().toStdString();
    EXPECT_NE(harness.findItem(u"demo-sprite-sheet"_s), nullptr);
    EXPECT_EQ(harness.root()->findChild<CachedAppImageState*>(), nullptr);
    EXPECT_EQ(harness.findItem(u"cached-app-image-picture"_s), nullptr);
}

TEST_F(QmlAvatarTest, DemoArtShowsTheSpriteInABoundedBoxAndThePainterElsewhere)
{
    ASSERT_TRUE(load(R"qml(
    DemoMediaImage { objectName: "bounded"; width: 200; height: 120; url: "demo://north" }
    Row { DemoMediaImage { objectName: "unbounded"; url: "demo://MUSIC" } }
    )qml")) << harness.errors().toStdString();
    QQuickItem* bounded = harness.findItem(u"bounded"_s);
    QQuickItem* sheet = test::findVisualItem(bounded, u"demo-sprite-sheet"_s);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->isVisible(); }, std::chrono::seconds(5)));
    // Panel 2 of five, shifted left by two box widths.
    EXPECT_EQ(sheet->width(), 1000);
    EXPECT_EQ(sheet->x(), -400);
    EXPECT_EQ(test::findVisualItem(bounded, u"demo-media-painter"_s), nullptr);

    QQuickItem* unbounded = harness.findItem(u"unbounded"_s);
    QQuickItem* painter = test::findVisualItem(unbounded, u"demo-media-painter"_s);
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(painter->property("panel").toInt(), 1);
}

TEST_F(QmlAvatarTest, AReferenceThatResolvesToNothingShowsTheErrorView)
{
    ASSERT_TRUE(load(R"qml(
    DemoMediaImage {
        objectName: "media"; width: 100; height: 100; url: "javascript:alert(1)"
        placeholder: Component { Rectangle { objectName: "loading-view" } }
        errorView: Component { Rectangle { objectName: "error-view" } }
    }
    CachedAppImage { objectName: "empty"; y: 120; width: 100; height: 100; url: "" }
    )qml")) << harness.errors().toStdString();
    EXPECT_NE(harness.findItem(u"error-view"_s), nullptr);
    EXPECT_EQ(harness.findItem(u"loading-view"_s), nullptr);
    QQuickItem* empty = harness.findItem(u"empty"_s);
    EXPECT_NE(test::findVisualItem(empty, u"media-loading-fallback"_s), nullptr);
    EXPECT_EQ(empty->property("shownView").toInt(), int(CachedAppImageState::View::Loading));
}

} // namespace
} // namespace vesk
