#include "shared/services/preference_values.h"
#include "shared/services/ui_services.h"

#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QString kKey = QStringLiteral("chat_desktop_list_pane_width_v1");

const QByteArray kSplitView = R"(
import QtQuick
import Vesk.Ui
TolvaneDesktopSplitView {
    width: 1000; height: 600
    storageKey: "chat_desktop_list_pane_width_v1"
    leading: Rectangle { color: "#EEEEEE" }
    trailing: Rectangle { color: "#DDDDDD" }
}
)";

class QmlSplitViewTest : public ::testing::Test {
protected:
    void load()
    {
        UiServices::forEngine(&harness.engine())->setPreferences(&store);
        ASSERT_TRUE(harness.loadText(kSplitView)) << harness.errors().toStdString();
    }

    [[nodiscard]] QQuickItem* part(const char* suffix) const
    {
        return harness.findItem(kKey + QString::fromLatin1(suffix));
    }
    [[nodiscard]] double leadingWidth() const { return part("-leading-pane")->width(); }
    [[nodiscard]] QPoint dividerCentre() const
    {
        QQuickItem* divider = part("-divider-mouse-region");
        return divider->mapToScene(QPointF(divider->width() / 2, divider->height() / 2)).toPoint();
    }

    InMemoryPreferenceValues store;
    test::QmlHarness harness{QSize(1000, 600)};
};

TEST_F(QmlSplitViewTest, ThePartsCarryTheirKeysAndTheDefaultWidth)
{
    load();
    for (const char* suffix : {"-leading-pane", "-divider", "-divider-focus", "-divider-mouse-region", "-divider-line",
                               "-trailing-pane"}) {
        SCOPED_TRACE(suffix);
        EXPECT_NE(part(suffix), nullptr);
    }
    EXPECT_DOUBLE_EQ(leadingWidth(), 360);
    EXPECT_DOUBLE_EQ(part("-trailing-pane")->x(), 372);
    EXPECT_DOUBLE_EQ(part("-trailing-pane")->width(), 628);
    EXPECT_DOUBLE_EQ(part("-divider-line")->width(), 1);
}

TEST_F(QmlSplitViewTest, AStoredWidthIsRestoredWhenTheViewIsCreated)
{
    store.values.insert(kKey, 300.0);
    load();
    ASSERT_TRUE(test::waitUntil([&] { return leadingWidth() == 300; }));
}

TEST_F(QmlSplitViewTest, AClickFocusesTheDividerAndTheArrowKeysStepIt)
{
    load();
    QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, dividerCentre());
    ASSERT_TRUE(part("-divider-focus")->hasActiveFocus());
    EXPECT_DOUBLE_EQ(part("-divider-line")->width(), 2); // focused
    QTest::keyClick(harness.window(), Qt::Key_Left);
    EXPECT_DOUBLE_EQ(leadingWidth(), 336);
    QTest::keyClick(harness.window(), Qt::Key_End);
    EXPECT_DOUBLE_EQ(leadingWidth(), 480);
    ASSERT_TRUE(test::waitUntil([&] { return store.values.value(kKey) == QVariant(480.0); }));
}

TEST_F(QmlSplitViewTest, DraggingTheDividerResizesAndStoresOnRelease)
{
    load();
    const QPoint start = dividerCentre();
    QTest::mousePress(harness.window(), Qt::LeftButton, Qt::NoModifier, start);
    for (int dx = 10; dx <= 60; dx += 10) {
        QTest::mouseMove(harness.window(), start + QPoint(dx, 0));
    }
    EXPECT_DOUBLE_EQ(leadingWidth(), 420);
    EXPECT_FALSE(store.values.contains(kKey));
    QTest::mouseRelease(harness.window(), Qt::LeftButton, Qt::NoModifier, start + QPoint(60, 0));
    ASSERT_TRUE(test::waitUntil([&] { return store.values.value(kKey) == QVariant(420.0); }));
}

TEST_F(QmlSplitViewTest, ADoubleClickRestoresTheDefault)
{
    store.values.insert(kKey, 300.0);
    load();
    ASSERT_TRUE(test::waitUntil([&] { return leadingWidth() == 300; }));
    QTest::mouseDClick(harness.window(), Qt::LeftButton, Qt::NoModifier, dividerCentre());
    EXPECT_DOUBLE_EQ(leadingWidth(), 360);
    ASSERT_TRUE(test::waitUntil([&] { return store.values.value(kKey) == QVariant(360.0); }));
}

TEST(QmlSplitView, ANarrowViewCannotBeResized)
{
    InMemoryPreferenceValues store;
    test::QmlHarness harness(QSize(700, 400));
    UiServices::forEngine(&harness.engine())->setPreferences(&store);
    QByteArray qml = kSplitView;
    qml.replace("width: 1000", "width: 700");
    ASSERT_TRUE(harness.loadText(qml)) << harness.errors().toStdString();
    QQuickItem* leading = harness.findItem(kKey + QStringLiteral("-leading-pane"));
    QQuickItem* trailing = harness.findItem(kKey + QStringLiteral("-trailing-pane"));
    EXPECT_DOUBLE_EQ(leading->width(), 280);
    EXPECT_DOUBLE_EQ(trailing->width(), 408);
    QQuickItem* focus = harness.findItem(kKey + QStringLiteral("-divider-focus"));
    EXPECT_FALSE(focus->activeFocusOnTab());
    QQuickItem* region = harness.findItem(kKey + QStringLiteral("-divider-mouse-region"));
    const QPoint centre = region->mapToScene(QPointF(region->width() / 2, region->height() / 2)).toPoint();
    QTest::mousePress(harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(harness.window(), centre + QPoint(60, 0));
    QTest::mouseRelease(harness.window(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(60, 0));
    EXPECT_DOUBLE_EQ(leading->width(), 280);
    EXPECT_FALSE(focus->hasActiveFocus());
}

} // namespace
} // namespace vesk
