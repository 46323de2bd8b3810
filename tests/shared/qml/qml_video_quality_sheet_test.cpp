#include "shared/media/video_quality_sheet.h"
#include "shared/navigation/tolvane_navigator.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"

#include "tests/support/qml_harness.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QByteArray kSheetRoot = R"(
import QtQuick
import Vesk.Ui
Item {
    width: 480; height: 640
    property alias navigator: nav
    TolvaneNavigator {
        id: nav
        initialUrl: "qrc:/test_pages/TestPage.qml"
        initialProperties: ({ label: "home" })
    }
    TolvaneNavigatorView { anchors.fill: parent; navigator: nav }
}
)";

PlaybackVariant choice(const char* id, qint64 height, qint64 sizeBytes)
{
    PlaybackVariant::Fields fields;
    fields.id = QString::fromLatin1(id);
    fields.url = QStringLiteral("https://cdn.vesk.test/v/") + fields.id + QStringLiteral(".mp4");
    fields.width = height * 16 / 9;
    fields.height = height;
    fields.sizeBytes = sizeBytes;
    return PlaybackVariant(std::move(fields));
}

std::vector<PlaybackVariant> threeChoices()
{
    return {PlaybackVariant::automatic(QStringLiteral("https://cdn.vesk.test/v/master.m3u8")),
            choice("720", 720, 3'000'000), choice("1080", 1080, 6'000'000)};
}

class QmlVideoQualitySheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.loadText(kSheetRoot)) << harness.errors().toStdString();
        navigator = harness.root()->property("navigator").value<TolvaneNavigator*>();
        ASSERT_NE(navigator, nullptr);
    }

    [[nodiscard]] bool shown(const QString& name) const
    {
        QQuickItem* item = harness.findItem(name);
        return item && item->isVisible();
    }

    test::QmlHarness harness{QSize(480, 640)};
    TolvaneNavigator* navigator = nullptr;
};

TEST_F(QmlVideoQualitySheetTest, ATileGivesItsIdOnceTheSheetHasClosed)
{
    test::TaskProbe<std::optional<QString>> answer(showAppVideoQualitySheet(threeChoices(), *navigator, QStringLiteral("720")));
    ASSERT_TRUE(test::waitUntil([&] { return shown(VideoQualityKeys::sheet()); }));
    for (const char* id : {"auto", "720", "1080"}) {
        EXPECT_TRUE(shown(video_quality_keys::option(QString::fromLatin1(id)))) << id;
    }
    // The current choice alone is tinted.
    QQuickItem* current = harness.findItem(video_quality_keys::option(QStringLiteral("720")));
    QQuickItem* other = harness.findItem(video_quality_keys::option(QStringLiteral("1080")));
    ASSERT_TRUE(current && other);
    EXPECT_TRUE(current->property("current").toBool());
    EXPECT_GT(current->property("color").value<QColor>().alphaF(), 0.0);
    EXPECT_FALSE(other->property("current").toBool());
    EXPECT_EQ(other->property("color").value<QColor>().alphaF(), 0.0);

    // Once the sheet has slid in.
    ASSERT_TRUE(test::waitUntil([&] {
        const QPointF centre = other->mapToScene(QPointF(other->width() / 2, other->height() / 2));
        return centre.y() < 640;
    }));
    QTest::qWait(400);
    ASSERT_TRUE(harness.click(video_quality_keys::option(QStringLiteral("1080"))));
    ASSERT_TRUE(answer.wait());
    ASSERT_FALSE(answer.failed()) << answer.errorText().toStdString();
    EXPECT_EQ(answer.value(), std::optional<QString>(QStringLiteral("1080")));
    EXPECT_EQ(harness.findItem(VideoQualityKeys::sheet()), nullptr) << "the answer comes after the sheet has gone";
}

TEST_F(QmlVideoQualitySheetTest, DismissingTheSheetGivesNone)
{
    test::TaskProbe<std::optional<QString>> answer(showAppVideoQualitySheet(threeChoices(), *navigator, QStringLiteral("auto")));
    ASSERT_TRUE(test::waitUntil([&] { return shown(VideoQualityKeys::sheet()); }));
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    ASSERT_TRUE(answer.wait());
    ASSERT_FALSE(answer.failed()) << answer.errorText().toStdString();
    EXPECT_EQ(answer.value(), std::nullopt);
    EXPECT_EQ(harness.findItem(VideoQualityKeys::sheet()), nullptr);
}

TEST(VideoQualityTiles, LabelsDetailsAndKeysComeFromTheVariants)
{
    const QVariantList tiles = videoQualityTiles(threeChoices(), QStringLiteral("1080"));
    ASSERT_EQ(tiles.size(), 3);
    const QVariantMap first = tiles[0].toMap();
    EXPECT_EQ(first.value(QStringLiteral("label")).toString(), QStringLiteral("Авто"));
    EXPECT_EQ(first.value(QStringLiteral("objectName")).toString(), QStringLiteral("video-quality-option-auto"));
    EXPECT_FALSE(first.value(QStringLiteral("current")).toBool());
    const QVariantMap last = tiles[2].toMap();
    EXPECT_TRUE(last.value(QStringLiteral("current")).toBool());
    EXPECT_EQ(last.value(QStringLiteral("label")).toString(), threeChoices()[2].displayLabel());
    EXPECT_EQ(last.value(QStringLiteral("detail")).toString(), threeChoices()[2].detailLabel());
    EXPECT_FALSE(last.value(QStringLiteral("detail")).toString().isEmpty());
}

} // namespace
} // namespace vesk
