#include "tests/support/qml_harness.h"

#include <QQuickWindow>
#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QByteArray kFeed = R"(
import QtQuick
import Vesk.Ui
FloatingFeedScaffold {
    id: scaffold
    width: 400; height: 700
    flickable: list
    leading: TolvaneIconButton { iconName: "person_outline"; text: "Профиль" }
    trailing: TolvaneIconButton { iconName: "refresh"; text: "Обновить" }
    title: TolvaneText { property bool atTop: true; text: atTop ? "Лента" : "Лента ·"; wrapMode: Text.NoWrap }
    menu: Rectangle { objectName: "feed-menu"; height: 120; color: TolvaneTheme.surfaceSoft }
    Flickable {
        id: list
        objectName: "feed-list"
        anchors.fill: parent
        contentHeight: 4000
    }
}
)";

class QmlFeedScaffoldTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.loadText(kFeed)) << harness.errors().toStdString(); }
    [[nodiscard]] QObject* chrome() const { return harness.root()->property("chrome").value<QObject*>(); }
    test::QmlHarness harness{QSize(400, 700)};
};

TEST_F(QmlFeedScaffoldTest, TheToggleOpensAndClosesTheMenu)
{
    ASSERT_TRUE(harness.click(QStringLiteral("feed-source-menu-toggle")));
    EXPECT_TRUE(chrome()->property("menuOpen").toBool());
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* menu = harness.findItem(QStringLiteral("feed-menu"));
        return menu && menu->isVisible();
    }));
    ASSERT_TRUE(harness.click(QStringLiteral("feed-source-menu-toggle")));
    EXPECT_FALSE(chrome()->property("menuOpen").toBool());
}

TEST_F(QmlFeedScaffoldTest, ScrollingDownHidesTheToolbarAndATapOutsideClosesTheMenu)
{
    QQuickItem* list = harness.findItem(QStringLiteral("feed-list"));
    ASSERT_TRUE(harness.click(QStringLiteral("feed-source-menu-toggle")));
    QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 600));
    EXPECT_FALSE(chrome()->property("menuOpen").toBool());
    list->setProperty("contentY", 5.0);
    list->setProperty("contentY", 20.0);
    EXPECT_FALSE(chrome()->property("chromeVisible").toBool());
    QQuickItem* toolbar = harness.findItem(QStringLiteral("floating-feed-toolbar"));
    EXPECT_FALSE(toolbar->isEnabled());
    list->setProperty("contentY", 14.0);
    EXPECT_TRUE(chrome()->property("chromeVisible").toBool());
    EXPECT_FALSE(chrome()->property("atTop").toBool());
}

} // namespace
} // namespace vesk
