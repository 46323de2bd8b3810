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

const QByteArray kKit = R"(
import QtQuick
import Vesk.Ui
Rectangle {
    width: 480; height: 900
    color: TolvaneTheme.bg
    Column {
        x: 16; y: 16; spacing: 10
        TolvaneText { objectName: "kit-text"; text: "<b>не разметка</b>"; textStyle: TolvaneTheme.data.titleLarge }
        TolvaneButton { objectName: "kit-filled"; text: "Сохранить" }
        TolvaneButton { objectName: "kit-text-button"; variant: "text"; text: "Отмена" }
        TolvaneButton { objectName: "kit-outlined"; variant: "outlined"; text: "Подробнее" }
        TolvaneButton { objectName: "kit-elevated"; variant: "elevated"; text: "Поделиться" }
        TolvaneIconButton { objectName: "kit-icon-button"; iconName: "close"; text: "Закрыть" }
        TolvaneSwitch { objectName: "kit-switch"; text: "Уведомления" }
        TolvaneCheckBox { objectName: "kit-checkbox"; text: "Согласен" }
        TolvaneRadio { objectName: "kit-radio"; text: "Вариант" }
        TolvaneChip { objectName: "kit-chip"; text: "Музыка" }
        TolvaneTextField { objectName: "kit-field"; placeholderText: "Поиск" }
        TolvaneListTile { objectName: "kit-tile"; width: 300; iconName: "person_outline"; text: "Профиль"; subtitle: "Настройки" }
        TolvaneProgressRing { objectName: "kit-ring" }
        TolvaneLinearProgress { objectName: "kit-bar"; value: 0.4 }
        TolvaneDivider { width: 300 }
        TolvaneCard { width: 300; height: 40 }
        TolvaneAppBar { width: 300; title: "Настройки"; showBack: true }
    }
}
)";

class QmlKitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.loadText(kKit)) << harness.errors().toStdString(); }
    test::QmlHarness harness{QSize(480, 900)};
};

TEST_F(QmlKitTest, ControlsTakeTheThemesSizesAndColours)
{
    const TolvaneTheme& theme = UiServices::forEngine(&harness.engine())->theme();
    QQuickItem* filled = harness.findItem(QStringLiteral("kit-filled"));
    ASSERT_NE(filled, nullptr);
    EXPECT_NEAR(filled->height(), theme.data().controlHeight, 0.5);
    EXPECT_GE(filled->width(), theme.data().filledButtonMinWidth);
    QQuickItem* iconButton = harness.findItem(QStringLiteral("kit-icon-button"));
    EXPECT_NEAR(iconButton->width(), theme.data().iconButtonMinSize, 0.01);
    QQuickItem* text = harness.findItem(QStringLiteral("kit-text"));
    EXPECT_EQ(text->property("textFormat").toInt(), 0); // plain text
    EXPECT_EQ(text->property("color").value<QColor>(), theme.ink());
}

TEST_F(QmlKitTest, ClicksToggleTheSelectableControls)
{
    for (const char* name : {"kit-switch", "kit-checkbox", "kit-radio", "kit-chip"}) {
        SCOPED_TRACE(name);
        QQuickItem* control = harness.findItem(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(control->property("checked").toBool());
        ASSERT_TRUE(harness.click(control));
        EXPECT_TRUE(control->property("checked").toBool());
    }
}

TEST_F(QmlKitTest, SwitchingTheThemeRecoloursWithoutRebuilding)
{
    TolvaneTheme& theme = UiServices::forEngine(&harness.engine())->theme();
    QQuickItem* text = harness.findItem(QStringLiteral("kit-text"));
    theme.setDark(!theme.dark());
    EXPECT_EQ(harness.findItem(QStringLiteral("kit-text")), text);
    EXPECT_EQ(text->property("color").value<QColor>(), theme.ink());
}

TEST_F(QmlKitTest, TheTextFieldTakesTypedText)
{
    QQuickItem* field = harness.findItem(QStringLiteral("kit-field"));
    ASSERT_TRUE(harness.click(field));
    for (const char key : {'a', 'b', 'c'}) {
        QTest::keyClick(harness.window(), key);
    }
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("abc"));
}

const QByteArray kDismiss = R"(
import QtQuick
import Vesk.Ui
AppInteractionRegion {
    width: 400; height: 400
    TolvaneTextField { objectName: "plain-field"; x: 10; y: 10 }
    AppKeyboardDismissScope {
        objectName: "keeping-scope"
        x: 10; y: 100; width: 300; height: 80
        keepFocus: true
        TolvaneTextField { objectName: "kept-field" }
    }
}
)";

TEST(QmlKeyboardDismiss, APressElsewhereTakesTheFocusUnlessAScopeKeepsIt)
{
    test::QmlHarness harness(QSize(400, 400));
    ASSERT_TRUE(harness.loadText(kDismiss)) << harness.errors().toStdString();
    QQuickItem* plain = harness.findItem(QStringLiteral("plain-field"));
    QQuickItem* kept = harness.findItem(QStringLiteral("kept-field"));
    ASSERT_TRUE(harness.click(plain));
    ASSERT_TRUE(plain->hasActiveFocus());
    QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 350));
    EXPECT_FALSE(plain->hasActiveFocus());
    ASSERT_TRUE(harness.click(kept));
    ASSERT_TRUE(kept->hasActiveFocus());
    QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 350));
    EXPECT_TRUE(kept->hasActiveFocus());
    // A press on the focused field itself keeps its focus.
    ASSERT_TRUE(harness.click(plain));
    ASSERT_TRUE(harness.click(plain));
    EXPECT_TRUE(plain->hasActiveFocus());
}

} // namespace
} // namespace vesk
