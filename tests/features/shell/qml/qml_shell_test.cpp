#include "features/shell/shell_keys.h"
#include "features/shell/tolvane_shell_state.h"
#include "shared/media/feed_warmup_scope.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"

#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk {
namespace {

QByteArray shellRoot(int width, int height)
{
    return QStringLiteral(R"(
import QtQuick
import Vesk.Ui
import Vesk.Shell
Item {
    width: %1; height: %2
    Binding { target: TolvaneTheme; property: "windowWidth"; value: shell.width }
    TolvaneShell { id: shell; objectName: "shell"; anchors.fill: parent }
}
)")
        .arg(width)
        .arg(height)
        .toUtf8();
}

class QmlShellTest : public ::testing::Test {
protected:
    void load(int width, int height = 700)
    {
        harness = std::make_unique<test::QmlHarness>(QSize(width, height));
        UiServices::forEngine(&harness->engine())->theme().setReduceMotion(true);
        ASSERT_TRUE(harness->loadText(shellRoot(width, height))) << harness->errors().toStdString();
        QObject* shell = harness->findObject(QStringLiteral("shell"));
        ASSERT_NE(shell, nullptr);
        state = shell->property("shellState").value<TolvaneShellState*>();
        ASSERT_NE(state, nullptr);
    }

    [[nodiscard]] QQuickItem* item(const char* name) const { return harness->findItem(QString::fromLatin1(name)); }
    [[nodiscard]] bool shown(const char* name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    [[nodiscard]] QQuickItem* feedPage() const
    {
        // The feed section's page: the flickable inside its frame.
        QQuickItem* section = item("shell-section-feed");
        for (QQuickItem* child : section->findChildren<QQuickItem*>()) {
            if (child->inherits("QQuickFlickable")) {
                return child;
            }
        }
        return nullptr;
    }

    std::unique_ptr<test::QmlHarness> harness;
    TolvaneShellState* state = nullptr;
};

TEST_F(QmlShellTest, TheNavigationButtonsSwitchSectionsAndKeepTheOthersAlive)
{
    ASSERT_NO_FATAL_FAILURE(load(1000));
    ASSERT_TRUE(shown("shell-floating-navigation"));
    QQuickItem* feed = item("shell-section-feed");
    EXPECT_TRUE(feed->isVisible());
    ASSERT_TRUE(harness->click(QStringLiteral("shell-nav-catalog")));
    EXPECT_EQ(state->selectedIndex(), 1);
    EXPECT_TRUE(shown("shell-section-catalog"));
    EXPECT_FALSE(feed->isVisible());
    EXPECT_EQ(item("shell-section-feed"), feed); // still the same, only hidden
    ASSERT_TRUE(harness->click(QStringLiteral("shell-nav-chats")));
    ASSERT_TRUE(harness->click(QStringLiteral("shell-nav-profile")));
    EXPECT_EQ(state->history(), (QList<int>{0, 1, 2, 4}));
    EXPECT_TRUE(state->handleBack());
    EXPECT_TRUE(shown("shell-section-chats"));
}

TEST_F(QmlShellTest, SectionsShowTheirTitles)
{
    ASSERT_NO_FATAL_FAILURE(load(1000));
    const char* labels[] = {"Лента", "Каталог", "Чаты", "Клипы", "Профиль"};
    for (int i = 0; i < 5; ++i) {
        state->selectTab(i);
        bool titled = false;
        QQuickItem* section = harness->findItem(shell_keys::section(i));
        ASSERT_NE(section, nullptr);
        EXPECT_TRUE(section->isVisible());
        for (QQuickItem* child : section->findChildren<QQuickItem*>()) {
            titled = titled || child->property("text").toString() == QString::fromUtf8(labels[i]);
        }
        EXPECT_TRUE(titled) << labels[i];
    }
}

TEST_F(QmlShellTest, TheFeedAndTheCatalogAreWarmUpGroups)
{
    ASSERT_NO_FATAL_FAILURE(load(1000));
    const std::optional<FeedWarmupGroup> expected[] = {FeedWarmupGroup::Home, FeedWarmupGroup::Catalog, std::nullopt,
                                                       std::nullopt, std::nullopt};
    for (int i = 0; i < 5; ++i) {
        QQuickItem* section = harness->findItem(shell_keys::section(i));
        ASSERT_NE(section, nullptr);
        // Whatever a screen puts inside the section belongs to its group.
        const auto children = section->findChildren<QQuickItem*>();
        ASSERT_FALSE(children.isEmpty());
        EXPECT_EQ(FeedWarmupScope::groupOf(section), expected[i]) << i;
        EXPECT_EQ(FeedWarmupScope::groupOf(children.last()), expected[i]) << i;
    }
}

TEST_F(QmlShellTest, CtrlDigitsSwitchSectionsOnTheDesktopLayout)
{
    ASSERT_NO_FATAL_FAILURE(load(1000));
    QTest::keyClick(harness->window(), Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(state->selectedIndex(), 3);
    EXPECT_TRUE(shown("shell-section-clips"));
    // Clips sit in a 620 px column on their dark background.
    QQuickItem* clips = item("shell-section-clips");
    const QImage image = harness->grab();
    EXPECT_EQ(image.pixelColor(10, 300), QColor(0x05, 0x06, 0x08));
    EXPECT_GT(clips->width(), 620);
    QTest::keyClick(harness->window(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(state->selectedIndex(), 0);
}

TEST_F(QmlShellTest, BelowTheDesktopWidthTheShortcutsAreNotBound)
{
    ASSERT_NO_FATAL_FAILURE(load(800));
    EXPECT_FALSE(state->shortcutsEnabled());
    QTest::keyClick(harness->window(), Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(state->selectedIndex(), 0);
    // The buttons still work.
    ASSERT_TRUE(harness->click(QStringLiteral("shell-nav-clips")));
    EXPECT_EQ(state->selectedIndex(), 3);
}

TEST_F(QmlShellTest, ScrollingTheFeedDownMakesTheNavigationCompact)
{
    ASSERT_NO_FATAL_FAILURE(load(1000));
    QQuickItem* nav = item("shell-floating-navigation");
    const double fullHeight = nav->height();
    EXPECT_GT(fullHeight, 54);
    QQuickItem* page = feedPage();
    ASSERT_NE(page, nullptr);
    page->setProperty("contentY", 10.0);
    EXPECT_FALSE(state->compactNavigation());
    page->setProperty("contentY", 23.0);
    EXPECT_TRUE(state->compactNavigation());
    EXPECT_EQ(nav->height(), 54);
    EXPECT_EQ(nav->width(), 340);
    page->setProperty("contentY", 14.0);
    EXPECT_FALSE(state->compactNavigation());
    EXPECT_EQ(nav->height(), fullHeight);
}

TEST_F(QmlShellTest, SelectingTheFeedAgainScrollsItBackToTheStart)
{
    ASSERT_NO_FATAL_FAILURE(load(1000));
    QQuickItem* page = feedPage();
    page->setProperty("contentY", 400.0);
    ASSERT_TRUE(harness->click(QStringLiteral("shell-nav-feed")));
    ASSERT_TRUE(test::waitUntil([&] { return page->property("contentY").toDouble() == 0; }));
    EXPECT_FALSE(state->compactNavigation());
}

TEST_F(QmlShellTest, TheChatBadgeShowsTheCountAndNinetyNinePlus)
{
    ASSERT_NO_FATAL_FAILURE(load(1000));
    EXPECT_FALSE(shown("shell-nav-chats-badge"));
    state->setChatBadge(3);
    ASSERT_TRUE(shown("shell-nav-chats-badge"));
    EXPECT_EQ(item("shell-nav-chats-badge-text")->property("text").toString(), QStringLiteral("3"));
    state->setChatBadge(100);
    EXPECT_EQ(item("shell-nav-chats-badge-text")->property("text").toString(), QStringLiteral("99+"));
    EXPECT_EQ(state->navButtonLabel(2), QStringLiteral("Чаты, непрочитанных: 100"));
    state->setChatBadge(0);
    EXPECT_FALSE(shown("shell-nav-chats-badge"));
}

TEST_F(QmlShellTest, AHiddenShellTakesNoShortcuts)
{
    ASSERT_NO_FATAL_FAILURE(load(1000));
    auto* shell = qobject_cast<QQuickItem*>(harness->findObject(QStringLiteral("shell")));
    shell->setVisible(false);
    QTest::keyClick(harness->window(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(state->selectedIndex(), 0);
    shell->setVisible(true);
    QTest::keyClick(harness->window(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(state->selectedIndex(), 2);
}

} // namespace
} // namespace vesk
