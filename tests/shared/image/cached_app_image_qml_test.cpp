// The image view offscreen: a public picture stays on screen until its
// replacement is decoded, and a zoomable view sits in the pinch-zoom frame.
#include "core/state/app_state.h"
#include "core/state/app_state_scope.h"
#include "core/state/app_state_services.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QBuffer>

#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

class CachedImageQmlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        red = writePicture(u"red.png"_s, QColor(220, 30, 30));
        blue = writePicture(u"blue.png"_s, QColor(30, 30, 220));
    }

    QString writePicture(const QString& name, QColor color)
    {
        QImage image(QSize(160, 120), QImage::Format_RGB32);
        image.fill(color);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path));
        return QUrl::fromLocalFile(path).toString();
    }

    bool load(const QByteArray& body)
    {
        return harness.loadText("import QtQuick\nimport Vesk.Ui\nItem {\n width: 400; height: 400\n" + body + "\n}\n");
    }

    [[nodiscard]] bool ready(QQuickItem* view) const
    {
        return test::waitUntil([view] { return view->property("ready").toBool(); }, std::chrono::seconds(10));
    }

    static QString sourceOf(QQuickItem* image) { return image ? image->property("source").toUrl().toString() : QString(); }

    QTemporaryDir folder;
    QString red;
    QString blue;
    test::QmlHarness harness{QSize(400, 400)};
};

TEST_F(CachedImageQmlTest, APublicPictureStaysUntilItsReplacementIsDecoded)
{
    ASSERT_TRUE(load("CachedAppImage { objectName: \"view\"; width: 160; height: 120; url: \"" + red.toUtf8() + "\" }"))
        << harness.errors().toStdString();
    QQuickItem* view = harness.findItem(u"view"_s);
    ASSERT_TRUE(view);
    ASSERT_TRUE(ready(view));
    QQuickItem* picture = harness.findItem(u"cached-app-image-picture"_s);
    ASSERT_TRUE(picture);
    EXPECT_EQ(sourceOf(picture), red);

    view->setProperty("url", blue);
    // Its header is still being read: the old picture shows, no placeholder.
    EXPECT_FALSE(view->property("ready").toBool());
    QQuickItem* shown = harness.findItem(u"cached-app-image-picture"_s);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(sourceOf(shown), red);
    QQuickItem* overlay = harness.findItem(u"cached-app-image-overlay"_s);
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->property("active").toBool());

    ASSERT_TRUE(ready(view));
    shown = harness.findItem(u"cached-app-image-picture"_s);
    EXPECT_EQ(sourceOf(shown), blue);
    EXPECT_TRUE(sourceOf(harness.findItem(u"cached-app-image-next"_s)).isEmpty()) << "the old picture is let go";
    const QImage frame = harness.grab();
    const QColor centre = frame.pixelColor(80, 60);
    EXPECT_GT(centre.blue(), 180);
    EXPECT_LT(centre.red(), 80);
}

TEST_F(CachedImageQmlTest, AFailedReplacementShowsTheErrorViewNotTheOldPicture)
{
    ASSERT_TRUE(load("CachedAppImage { objectName: \"view\"; width: 160; height: 120; url: \"" + red.toUtf8() + "\" }"))
        << harness.errors().toStdString();
    QQuickItem* view = harness.findItem(u"view"_s);
    ASSERT_TRUE(view);
    ASSERT_TRUE(ready(view));
    view->setProperty("url", QUrl::fromLocalFile(folder.filePath(u"missing.png"_s)).toString());
    ASSERT_TRUE(test::waitUntil([&] { return view->property("shownView").toInt() == 1; }, std::chrono::seconds(10)));
    QQuickItem* shown = harness.findItem(u"cached-app-image-picture"_s);
    EXPECT_FALSE(shown && shown->isVisible());
    QQuickItem* fallback = harness.findItem(u"media-loading-fallback"_s);
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(fallback->isVisible());
}

TEST_F(CachedImageQmlTest, AZoomableViewSitsInThePinchZoomFrame)
{
    ASSERT_TRUE(load("CachedAppImage { objectName: \"view\"; width: 160; height: 120; zoomable: true; url: \"" +
                     red.toUtf8() + "\" }"))
        << harness.errors().toStdString();
    QQuickItem* view = harness.findItem(u"view"_s);
    ASSERT_TRUE(view);
    QQuickItem* zoom = harness.findItem(u"cached-app-image-zoom"_s);
    ASSERT_TRUE(zoom);
    auto* frame = qvariant_cast<QQuickItem*>(zoom->property("item"));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(QString::fromLatin1(frame->metaObject()->className()).startsWith(u"PinchZoomMedia"_s));
    EXPECT_NE(frame->property("zoomedComponent").value<QObject*>(), nullptr);
    EXPECT_DOUBLE_EQ(frame->property("maxScale").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(frame->property("minScale").toDouble(), 1.0);
    ASSERT_TRUE(ready(view));

    // What shows while zoomed: the full-size picture, fitted whole, not zoomable again.
    auto* zoomed = qobject_cast<QQmlComponent*>(frame->property("zoomedComponent").value<QObject*>());
    ASSERT_TRUE(zoomed);
    std::unique_ptr<QObject> holder(zoomed->create(qmlContext(frame)));
    ASSERT_TRUE(holder) << zoomed->errorString().toStdString();
    auto* full = qvariant_cast<QQuickItem*>(holder->property("item"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->property("url").toString(), red);
    EXPECT_TRUE(full->property("original").toBool());
    EXPECT_EQ(full->property("fit").toString(), u"contain"_s);
    EXPECT_FALSE(full->property("zoomable").toBool());
    full->setParentItem(harness.window()->contentItem());
    full->setSize(QSizeF(160, 120));
    EXPECT_TRUE(ready(full));
    holder.reset();

    view->setProperty("zoomable", false);
    EXPECT_FALSE(zoom->property("active").toBool());
    ASSERT_TRUE(ready(view));
}

// Account pictures through the engine: the view finds the state above it,
// reads through a lease of its account and draws from the views' provider
// (or the feed-image store's), uncached; a sign-out takes them off screen.
class CachedImageScopedQmlTest : public CachedImageQmlTest {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        CachedImageQmlTest::SetUp();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        AppStateServices services;
        services.preferences = std::make_shared<InMemoryPreferencesStore>();
        services.secureStore = std::make_shared<InMemorySecureStore>();
        services.api.baseUrl = u"https://api.vesk.test/api"_s;
        state = std::make_unique<AppState>(std::move(services));
        state->setSessionCredentials(u"token-a"_s, u"Token"_s, u"session-1"_s);
        AppStateScope::install(harness.engine(), state.get());
    }

    void TearDown() override { AppStateScope::install(harness.engine(), nullptr); }

    static QByteArray redPng()
    {
        QImage image(QSize(320, 240), QImage::Format_RGB32);
        image.fill(QColor(220, 30, 30));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    test::FakeService service;
    std::unique_ptr<AppState> state;
};

TEST_F(CachedImageScopedQmlTest, AnAccountPictureIsDrawnUncachedAndGoesWithTheAccount)
{
    const struct {
        const char* path;
        const char* provider;
    } cases[] = {
        {"/api/content-media/users/42/avatar/", "vesk-image"},
        {"/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/7c9e6679-7425-40de-944b-e07fc1f90ae7/"
         "image/",
         "vesk-feed"},
    };
    for (const auto& scoped : cases) {
        SCOPED_TRACE(scoped.path);
        const QString path = QString::fromLatin1(scoped.path);
        service.on("GET", path, test::ScriptedResponse::text(200, redPng(), "image/png"));
        state->setSessionCredentials(u"token-a"_s, u"Token"_s, u"session-1"_s);
        ASSERT_TRUE(load("CachedAppImage { objectName: \"view\"; width: 160; height: 120; url: \"https://api.vesk.test" +
                         path.toUtf8() + "\" }"))
            << harness.errors().toStdString();
        QQuickItem* view = harness.findItem(u"view"_s);
        ASSERT_TRUE(view);
        ASSERT_TRUE(ready(view));
        QQuickItem* picture = harness.findItem(u"cached-app-image-picture"_s);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->property("source").toUrl().host(), QString::fromLatin1(scoped.provider));
        EXPECT_FALSE(picture->property("cache").toBool());
        const QColor before = harness.grab().pixelColor(80, 60);
        EXPECT_GT(before.red(), 180);
        EXPECT_LT(before.green(), 80);

        state->setSessionCredentials(std::nullopt, QString(), std::nullopt);
        state->notifyListeners();
        ASSERT_TRUE(test::waitUntil([&] {
            QQuickItem* shown = harness.findItem(u"cached-app-image-picture"_s);
            return !shown || !shown->isVisible();
        }));
        const QColor after = harness.grab().pixelColor(80, 60);
        // The soft surface of the error view, none of the red picture.
        EXPECT_GT(after.green(), 150) << "nothing of the old account on screen";
    }
}

} // namespace
} // namespace vesk
