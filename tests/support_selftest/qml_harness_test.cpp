#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

constexpr auto kPanel = R"(
import QtQuick
Rectangle {
    id: panel
    property int taps: 0
    property string greeting: "initial"
    color: "#ff0000"
    Rectangle {
        objectName: "button"
        x: 100; y: 200; width: 120; height: 40
        color: "#0000ff"
        MouseArea { anchors.fill: parent; onClicked: panel.taps += 1 }
    }
    Text { objectName: "label"; y: 300; text: panel.greeting + " " + panel.taps }
    Rectangle { objectName: "hidden"; visible: false; width: 10; height: 10 }
}
)";

TEST(QmlHarness, LoadsFindsClicksAndGrabs)
{
    QmlHarness harness(QSize(320, 480));
    ASSERT_TRUE(harness.loadText(kPanel, {{QStringLiteral("greeting"), QStringLiteral("hi")}}))
        << harness.errors().toStdString();
    EXPECT_EQ(harness.window()->size(), QSize(320, 480));
    QQuickItem* label = harness.findItem(QStringLiteral("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("hi 0"));

    EXPECT_TRUE(harness.click(QStringLiteral("button")));
    EXPECT_TRUE(waitUntil([&] { return harness.root()->property("taps").toInt() == 1; }));
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("hi 1"));
    EXPECT_FALSE(harness.click(QStringLiteral("hidden")));
    EXPECT_FALSE(harness.click(QStringLiteral("absent")));

    const QImage image = harness.grab();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(0xff, 0, 0));
    EXPECT_EQ(QColor(image.pixel(160, 220)), QColor(0, 0, 0xff));
}

TEST(QmlHarness, ReportsLoadErrors)
{
    QmlHarness harness;
    EXPECT_FALSE(harness.loadText("import QtQuick\nItem { undefinedProperty: 1 }\n"));
    EXPECT_TRUE(harness.errors().contains(QStringLiteral("undefinedProperty"))) << harness.errors().toStdString();
}

TEST(QmlHarness, TakesAWindowRootAsItIs)
{
    QmlHarness harness(QSize(200, 100));
    ASSERT_TRUE(harness.loadText("import QtQuick\nWindow { Item { objectName: \"inside\"; width: 5; height: 5 } }\n"))
        << harness.errors().toStdString();
    EXPECT_EQ(harness.window(), harness.root());
    EXPECT_NE(harness.findItem(QStringLiteral("inside")), nullptr);
    EXPECT_EQ(harness.grab().size(), QSize(200, 100));
}

TEST(QmlHarness, TextUsesTheFixedFont)
{
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText("import QtQuick\nText { objectName: \"t\"; text: \"Привет\" }\n"));
    EXPECT_EQ(QGuiApplication::font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(harness.findItem(QStringLiteral("t"))->property("font").value<QFont>().family(), QStringLiteral("DejaVu Sans"));
}

} // namespace
} // namespace vesk::test
