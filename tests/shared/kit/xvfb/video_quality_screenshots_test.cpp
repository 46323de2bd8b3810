#include "shared/media/video_quality_sheet.h"
#include "shared/navigation/tolvane_navigator.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"

#include "tests/support/qml_harness.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QByteArray kSheetRoot = R"(
import QtQuick
import Vesk.Ui
Rectangle {
    width: 480; height: 640
    color: TolvaneTheme.bg
    property alias navigator: nav
    TolvaneNavigator { id: nav }
    TolvaneNavigatorView { anchors.fill: parent; navigator: nav }
}
)";

PlaybackVariant choice(const char* id, qint64 height, qint64 sizeBytes, qint64 bitrate)
{
    PlaybackVariant::Fields fields;
    fields.id = QString::fromLatin1(id);
    fields.url = QStringLiteral("https://cdn.vesk.test/v/") + fields.id + QStringLiteral(".mp4");
    fields.width = height * 16 / 9;
    fields.height = height;
    fields.sizeBytes = sizeBytes;
    fields.bitrate = bitrate;
    return PlaybackVariant(std::move(fields));
}

// The sheet in both palettes, kept in the build's artifacts/media folder.
TEST(VideoQualityScreenshots, TheSheetInBothPalettes)
{
    const QString folder = vesk::test::buildArtifactFolder(u"media");
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        const QString palette = dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(palette.toStdString());
        test::QmlHarness harness(QSize(480, 640));
        UiServices::forEngine(&harness.engine())->theme().setDark(dark);
        ASSERT_TRUE(harness.loadText(kSheetRoot)) << harness.errors().toStdString();
        auto* navigator = harness.root()->property("navigator").value<TolvaneNavigator*>();
        ASSERT_NE(navigator, nullptr);
        [[maybe_unused]] QCoro::Task<std::optional<QString>> sheet = showAppVideoQualitySheet(
            {PlaybackVariant::automatic(QStringLiteral("https://cdn.vesk.test/v/master.m3u8")),
             choice("480", 480, 0, 900'000), choice("720", 720, 9'000'000, 2'000'000),
             choice("1080", 1080, 18'000'000, 4'000'000)},
            *navigator, QStringLiteral("720"));
        ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(VideoQualityKeys::sheet()) != nullptr; }));
        QTest::qWait(800);
        const QImage image = harness.grab();
        const QString path = folder + QStringLiteral("/video-quality-sheet-") + palette + QStringLiteral(".png");
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        // The current tile is tinted with the accent: its centre differs from
        // the tile below it.
        QQuickItem* current = harness.findItem(video_quality_keys::option(QStringLiteral("720")));
        QQuickItem* below = harness.findItem(video_quality_keys::option(QStringLiteral("1080")));
        ASSERT_TRUE(current && below);
        const QPoint a = current->mapToScene(QPointF(current->width() - 8, current->height() / 2)).toPoint();
        const QPoint b = below->mapToScene(QPointF(below->width() - 8, below->height() / 2)).toPoint();
        EXPECT_NE(image.pixel(a), image.pixel(b));
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTest::qWait(400);
    }
}

} // namespace
} // namespace vesk
