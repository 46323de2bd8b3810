#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"

#include "tests/support/qml_harness.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(ImageScreenshots, ImagesDemoPanelsAvatarsAndPickerRowsInBothPalettes)
{
    QTemporaryDir folder;
    QImage photo(1200, 800, QImage::Format_RGB32);
    {
        QPainter painter(&photo);
        QLinearGradient sky(0, 0, 0, 800);
        sky.setColorAt(0, QColor(0xFF, 0x9A, 0x3C));
        sky.setColorAt(1, QColor(0x3A, 0x1C, 0x71));
        painter.fillRect(photo.rect(), sky);
        painter.setBrush(QColor(0xFF, 0xF3, 0xB0));
        painter.drawEllipse(QPointF(800, 260), 90, 90);
    }
    const QString photoPath = folder.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(photo.save(photoPath));

    for (const bool dark : {false, true}) {
        const QString palette = dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(palette.toStdString());
        test::QmlHarness harness(QSize(1100, 760));
        UiServices::forEngine(&harness.engine())->theme().setDark(dark);
        ASSERT_TRUE(harness.load(QUrl(QStringLiteral("qrc:/kit_sample/ImageSamples.qml")),
                                 {{QStringLiteral("photoUrl"), QUrl::fromLocalFile(photoPath).toString()}}))
            << harness.errors().toStdString();
        QQuickItem* loaded = harness.findItem(QStringLiteral("sample-loaded"));
        ASSERT_NE(loaded, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return loaded->property("ready").toBool(); }));
        QTest::qWait(600);
        const QImage shot = harness.grab();
        QDir().mkpath(vesk::test::artifactFolder());
        EXPECT_TRUE(shot.save(vesk::test::artifactFolder() + QStringLiteral("/images-") + palette + QStringLiteral(".png")));
        // The loaded card shows the photo's warm sky, not the soft surface.
        const QColor sky = shot.pixelColor(24 + 256 + 10, 24 + 10);
        EXPECT_GT(sky.red(), 180);
        EXPECT_LT(sky.blue(), 140);
    }
}

} // namespace
} // namespace vesk
