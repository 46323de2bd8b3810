#include "shared/navigation/tolvane_navigator.h"
#include "shared/services/ui_services.h"
#include "shared/snack/app_snack_bars.h"

#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QByteArray kRoot = R"(
import QtQuick
import Vesk.Ui
Item {
    width: 480; height: 640
    property alias navigator: nav
    TolvaneNavigator { id: nav }
    TolvaneNavigatorView { anchors.fill: parent; navigator: nav }
}
)";

class QmlSnackBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiServices::forEngine(&harness.engine())->setTimerSource(&timers);
        ASSERT_TRUE(harness.loadText(kRoot)) << harness.errors().toStdString();
        auto* navigator = harness.root()->property("navigator").value<TolvaneNavigator*>();
        ASSERT_NE(navigator, nullptr);
        bars = navigator->snackBars();
    }

    [[nodiscard]] QQuickItem* bar() const { return harness.findItem(QStringLiteral("app-snack-bar")); }
    [[nodiscard]] bool barShown() const { return bar() && bar()->isVisible(); }

    FakeClock clock;
    FakeTimerSource timers{clock};
    test::QmlHarness harness{QSize(480, 640)};
    AppSnackBars* bars = nullptr;
};

TEST_F(QmlSnackBarTest, TheBarDisappearsAfterItsSecond)
{
    bars->showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Ссылка скопирована")});
    ASSERT_TRUE(barShown());
    clock.advance(999'000);
    EXPECT_TRUE(barShown());
    clock.advance(1'000);
    EXPECT_FALSE(barShown());
}

TEST_F(QmlSnackBarTest, AWheelMovementOverTheBarDismissesIt)
{
    bars->showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Сохранено")});
    ASSERT_TRUE(test::waitUntil([&] { return barShown() && bar()->height() > 0; }));
    const QPointF centre = bar()->mapToScene(QPointF(bar()->width() / 2, bar()->height() / 2));
    QWheelEvent wheel(centre, harness.window()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(harness.window(), &wheel);
    EXPECT_FALSE(barShown());
    EXPECT_FALSE(bars->showing());
}

TEST_F(QmlSnackBarTest, AWheelMovementElsewhereLeavesIt)
{
    bars->showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Сохранено")});
    ASSERT_TRUE(barShown());
    const QPointF top(240, 40);
    QWheelEvent wheel(top, harness.window()->mapToGlobal(top), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(harness.window(), &wheel);
    EXPECT_TRUE(barShown());
}

TEST_F(QmlSnackBarTest, AClickOnTheTextDismissesIt)
{
    bars->showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Скопировано")});
    ASSERT_TRUE(harness.click(QStringLiteral("app-snack-bar")));
    EXPECT_FALSE(barShown());
}

TEST_F(QmlSnackBarTest, TheActionTakesItsOwnClickAndThenTheBarGoes)
{
    int undone = 0;
    bars->showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Публикация удалена"), .actionLabel = QStringLiteral("Отменить"),
                           .onAction = [&] { ++undone; }});
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* action = harness.findItem(QStringLiteral("app-snack-bar-action"));
        return action && action->isVisible() && action->width() > 0;
    }));
    ASSERT_TRUE(harness.click(QStringLiteral("app-snack-bar-action")));
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(barShown());
}

TEST_F(QmlSnackBarTest, TextIsShownAsPlainText)
{
    bars->showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("<b>жирный</b> <img src=\"http://example.invalid/x.png\">")});
    QQuickItem* item = bar();
    ASSERT_NE(item, nullptr);
    bool found = false;
    for (QQuickItem* child : item->findChildren<QQuickItem*>()) {
        if (child->property("textFormat").isValid() &&
            child->property("text").toString() == QStringLiteral("<b>жирный</b> <img src=\"http://example.invalid/x.png\">")) {
            EXPECT_EQ(child->property("textFormat").toInt(), 0); // Text.PlainText
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

} // namespace
} // namespace vesk
