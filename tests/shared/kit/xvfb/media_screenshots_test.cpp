#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"

#include "tests/support/qml_harness.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QImage>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk {
namespace {

void save(const QImage& image, const QString& name)
{
    QDir().mkpath(vesk::test::artifactFolder());
    const QString path = vesk::test::artifactFolder() + u'/' + name + QStringLiteral(".png");
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// The range of grey levels over an area of the image.
int spread(const QImage& image, const QRect& area)
{
    int lowest = 255;
    int highest = 0;
    for (int y = area.top(); y <= area.bottom(); y += 3) {
        for (int x = area.left(); x <= area.right(); x += 3) {
            const int gray = qGray(image.pixel(x, y));
            lowest = std::min(lowest, gray);
            highest = std::max(highest, gray);
        }
    }
    return highest - lowest;
}

TEST(MediaScreenshots, TheGateItsDialogAndTheZoomViewInBothPalettes)
{
    for (const bool dark : {false, true}) {
        const QString palette = dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(palette.toStdString());
        test::QmlHarness harness(QSize(1100, 520));
        UiServices::forEngine(&harness.engine())->theme().setDark(dark);
        ASSERT_TRUE(harness.load(QUrl(QStringLiteral("qrc:/kit_sample/MediaSamples.qml"))))
            << harness.errors().toStdString();
        QTest::qWait(700);
        const QImage gate = harness.grab();
        save(gate, QStringLiteral("media-gate-") + palette);
        // Where the title stands: under the gate only the grain varies (about
        // 50 grey levels); beside it the white title on orange spans about 100.
        EXPECT_LT(spread(gate, QRect(64, 80, 300, 40)), 60);
        EXPECT_GT(spread(gate, QRect(604, 80, 300, 40)), 90);

        ASSERT_TRUE(harness.click(QStringLiteral("mature-content-reveal")));
        ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(QStringLiteral("mature-content-confirm")); }));
        QTest::qWait(500);
        save(harness.grab(), QStringLiteral("media-gate-dialog-") + palette);
        ASSERT_TRUE(harness.click(QStringLiteral("mature-content-keep-hidden")));
        QTest::qWait(400);

        QPointingDevice* touch = QTest::createTouchDevice();
        QTest::touchEvent(harness.window(), touch).press(0, QPoint(760, 200));
        QTest::touchEvent(harness.window(), touch).move(0, QPoint(760, 200)).press(1, QPoint(840, 260));
        for (int step = 1; step <= 8; ++step) {
            QTest::touchEvent(harness.window(), touch)
                .move(0, QPoint(760 - 3 * step, 200 - 2 * step))
                .move(1, QPoint(840 + 3 * step, 260 + 2 * step));
        }
        QTest::touchEvent(harness.window(), touch).release(0, QPoint(736, 184)).release(1, QPoint(864, 276));
        ASSERT_TRUE(test::waitUntil([&] {
            QQuickItem* surface = harness.findItem(QStringLiteral("pinch-zoom-fullscreen"));
            return surface && surface->isVisible();
        }));
        QTest::qWait(500);
        const QImage zoomed = harness.grab();
        save(zoomed, QStringLiteral("media-zoom-") + palette);
        QQuickItem* close = harness.findItem(QStringLiteral("pinch-zoom-close"));
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->isVisible());
        ASSERT_TRUE(harness.click(close));
        ASSERT_TRUE(test::waitUntil([&] { return !harness.findItem(QStringLiteral("pinch-zoom-fullscreen"))->isVisible(); }));
    }
}

} // namespace
} // namespace vesk
