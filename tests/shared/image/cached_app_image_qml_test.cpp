// The image view offscreen: a public picture stays on screen until its
// replacement is decoded, and a zoomable view sits in the pinch-zoom frame.
#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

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

} // namespace
} // namespace vesk
