#include "app/gates/app_passcode_lock_screen_state.h"
#include "app/gates/theme_choice_gate.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"
#include "tests/app/gates/gate_fixture.h"
#include "tests/core/state/network_state_test.h"
#include "tests/support/qml_harness.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::StateHarness;

// A navigator whose first route is the screen, as the root shows them.
QByteArray rootShowing(const char* url)
{
    return QStringLiteral(R"(
import QtQuick
import Vesk.Ui
Item {
    id: root
    property QtObject appState
    width: 420; height: 760
    TolvaneNavigator {
        id: nav
        objectName: "test-navigator"
        initialUrl: "%1"
        initialProperties: ({ appState: root.appState })
    }
    TolvaneNavigatorView { anchors.fill: parent; navigator: nav }
}
)")
        .arg(QLatin1String(url))
        .toUtf8();
}

// QTest types into widgets only; a window gets its keys one by one.
void typeInto(QWindow* window, const char* keys)
{
    for (const char* key = keys; *key != '\0'; ++key) {
        QTest::keyClick(window, *key);
    }
}

class QmlGatesTest : public ::testing::Test {
protected:
    void load(const char* url, bool dark = false)
    {
        harness = std::make_unique<test::QmlHarness>(QSize(420, 760));
        TolvaneTheme& theme = UiServices::forEngine(&harness->engine())->theme();
        theme.setReduceMotion(true);
        theme.setFollowsPlatform(false);
        theme.setDark(dark);
        theme.setWindowWidth(420);
        ASSERT_TRUE(harness->loadText(rootShowing(url), {{QStringLiteral("appState"), QVariant::fromValue<QObject*>(h.state.get())}}))
            << harness->errors().toStdString();
    }

    [[nodiscard]] QQuickItem* item(const QString& name) const { return harness->findItem(name); }
    [[nodiscard]] bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    bool waitShown(const QString& name, bool wanted = true)
    {
        return test::waitUntil([&] { return shown(name) == wanted; });
    }
    void shoot(const QString& name)
    {
        QTest::qWait(50);
        const QImage image = harness->grab();
        ASSERT_FALSE(image.isNull());
        QDir().mkpath(vesk::test::artifactFolder());
        const QString path = vesk::test::artifactFolder() + u'/' + name + QStringLiteral(".png");
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }

    StateHarness h;
    std::unique_ptr<test::QmlHarness> harness;
};

const QString kBanner = QStringLiteral("theme-choice-banner");
const QString kSheet = QStringLiteral("theme-choice-dialog");

class QmlThemeChoiceGateTest : public QmlGatesTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(test::signInFresh(h));
        ASSERT_NO_FATAL_FAILURE(load("qrc:/Vesk/App/ThemeChoiceGate.qml"));
        ASSERT_TRUE(waitShown(kBanner));
    }
};

TEST_F(QmlThemeChoiceGateTest, TheBannerSitsAboveTheShellAndNamesTheTheme)
{
    QQuickItem* gate = item(QStringLiteral("theme-choice-gate"));
    ASSERT_NE(gate, nullptr);
    auto* choice = gate->property("gateState").value<ThemeChoiceGate*>();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->bannerText(), QStringLiteral("Тема: как на устройстве"));
    QQuickItem* shell = item(QStringLiteral("tolvane-shell"));
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->isVisible());
    EXPECT_GE(shell->mapToScene(QPointF(0, 0)).y(), item(kBanner)->height() - 0.5);
    EXPECT_TRUE(shown(QStringLiteral("theme-choice-change")));
    EXPECT_TRUE(shown(QStringLiteral("theme-choice-system")));
}

TEST_F(QmlThemeChoiceGateTest, ContinueKeepsSystemAndTheShellTakesTheWholeHeight)
{
    ASSERT_TRUE(harness->click(QStringLiteral("theme-choice-system")));
    ASSERT_TRUE(waitShown(kBanner, false));
    EXPECT_EQ(h->themePreference(), AppThemePreference::System);
    EXPECT_EQ(h.preferences->getBool(QStringLiteral("vesk_theme_choice_completed_v1")), true);
    EXPECT_DOUBLE_EQ(item(QStringLiteral("tolvane-shell"))->mapToScene(QPointF(0, 0)).y(), 0.0);
}

TEST_F(QmlThemeChoiceGateTest, ChoosingDarkInTheSheetAppliesIt)
{
    ASSERT_TRUE(harness->click(QStringLiteral("theme-choice-change")));
    ASSERT_TRUE(waitShown(kSheet));
    for (const char* option : {"theme-choice-system-option", "theme-choice-light", "theme-choice-dark"}) {
        EXPECT_TRUE(shown(QString::fromLatin1(option))) << option;
    }
    ASSERT_TRUE(harness->click(QStringLiteral("theme-choice-dark")));
    ASSERT_TRUE(test::waitUntil([&] { return h->themePreference() == AppThemePreference::Dark; }));
    EXPECT_TRUE(waitShown(kBanner, false));
    EXPECT_TRUE(waitShown(kSheet, false));
}

TEST_F(QmlThemeChoiceGateTest, CloseLeavesEverythingAsItWas)
{
    ASSERT_TRUE(harness->click(QStringLiteral("theme-choice-change")));
    ASSERT_TRUE(waitShown(kSheet));
    ASSERT_TRUE(harness->click(QStringLiteral("theme-choice-close")));
    ASSERT_TRUE(waitShown(kSheet, false));
    EXPECT_EQ(h->themePreference(), AppThemePreference::System);
    EXPECT_FALSE(h->themeChoiceCompleted());
    EXPECT_TRUE(shown(kBanner));
}

TEST_F(QmlThemeChoiceGateTest, TheLockHidesTheBannerUntilUnlocked)
{
    ASSERT_TRUE(blockingWait(h->appPasscode().setAppPasscode(test::kPasscode)));
    h->appPasscode().lockApp();
    EXPECT_TRUE(waitShown(kBanner, false));
    ASSERT_TRUE(blockingWait(h->appPasscode().unlockApp(test::kPasscode)));
    EXPECT_TRUE(waitShown(kBanner));
}

TEST_F(QmlGatesTest, ScreenshotsOfTheBannerInBothPalettes)
{
    ASSERT_NO_FATAL_FAILURE(test::signInFresh(h));
    for (const bool dark : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(load("qrc:/Vesk/App/ThemeChoiceGate.qml", dark));
        ASSERT_TRUE(waitShown(kBanner));
        ASSERT_NO_FATAL_FAILURE(shoot(dark ? QStringLiteral("theme-choice-banner-dark") : QStringLiteral("theme-choice-banner-light")));
        ASSERT_TRUE(harness->click(QStringLiteral("theme-choice-change")));
        ASSERT_TRUE(waitShown(kSheet));
        ASSERT_NO_FATAL_FAILURE(shoot(dark ? QStringLiteral("theme-choice-sheet-dark") : QStringLiteral("theme-choice-sheet-light")));
    }
}

const QString kField = QStringLiteral("passcode-lock-field");
const QString kSubmit = QStringLiteral("passcode-lock-submit");
const QString kForgot = QStringLiteral("passcode-lock-forgot");
const QString kMessage = QStringLiteral("passcode-lock-message");
const QString kDialog = QStringLiteral("passcode-recovery-dialog");

class QmlLockScreenTest : public QmlGatesTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(test::signInLocked(h));
        ASSERT_NO_FATAL_FAILURE(load("qrc:/Vesk/App/AppPasscodeLockScreen.qml"));
        ASSERT_TRUE(waitShown(kField));
    }

    [[nodiscard]] QString fieldText() const { return item(kField)->property("text").toString(); }
    [[nodiscard]] QString messageText() const
    {
        QQuickItem* message = item(kMessage);
        return message && message->isVisible() ? message->property("text").toString() : QString();
    }
    [[nodiscard]] QString submitLabel() const { return item(kSubmit)->property("text").toString(); }
    void type(const char* keys)
    {
        QQuickItem* field = item(kField);
        field->forceActiveFocus();
        typeInto(harness->window(), keys);
    }
};

TEST_F(QmlLockScreenTest, TheFieldIsFocusedAndTakesOnlySixDigits)
{
    EXPECT_TRUE(item(kField)->hasActiveFocus());
    EXPECT_EQ(submitLabel(), QStringLiteral("Открыть"));
    EXPECT_TRUE(messageText().isEmpty());
    typeInto(harness->window(), "4x8-2 9a157");
    EXPECT_EQ(fieldText(), test::kPasscode);
    EXPECT_EQ(item(kField)->property("displayText").toString(), QString(6, QChar(u'•')));
}

TEST_F(QmlLockScreenTest, FiveDigitsAskForAllSixThenAWrongCodeEmptiesTheField)
{
    type("48291");
    ASSERT_TRUE(harness->click(kSubmit));
    ASSERT_TRUE(test::waitUntil([&] { return messageText() == QStringLiteral("Введите все 6 цифр кода."); }));
    EXPECT_EQ(fieldText(), QStringLiteral("48291"));
    EXPECT_EQ(h->passcode().failures, 0);

    type("6");
    QTest::keyClick(harness->window(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return fieldText().isEmpty() && !item(kSubmit)->property("text").toString().startsWith(u'П'); }));
    EXPECT_TRUE(test::waitUntil([&] { return messageText() == QStringLiteral("Неверный PIN. Повторите через 2 сек."); }));
    EXPECT_TRUE(h->appLocked());
    EXPECT_EQ(h->passcode().failures, 1);
}

TEST_F(QmlLockScreenTest, WhileTheAttemptRunsBothButtonsWait)
{
    h.secure->gate = std::make_shared<OneShot<void>>();
    type("482915");
    ASSERT_TRUE(harness->click(kSubmit));
    ASSERT_TRUE(test::waitUntil([&] { return submitLabel() == QStringLiteral("Проверяем..."); }));
    EXPECT_FALSE(item(kSubmit)->isEnabled());
    EXPECT_FALSE(item(kForgot)->isEnabled());
    ASSERT_NO_FATAL_FAILURE(shoot(QStringLiteral("passcode-lock-busy")));
    h.secure->gate->complete();
    ASSERT_TRUE(test::waitUntil([&] { return !h->appLocked(); }));
}

TEST_F(QmlLockScreenTest, AnUnreadableStoreOffersToReadAgain)
{
    h.secure->failReads = true;
    blockingWait(h->appPasscode().retryAppPasscodeStorage());
    ASSERT_TRUE(test::waitUntil([&] { return submitLabel() == QStringLiteral("Повторить чтение"); }));
    EXPECT_EQ(messageText(), QStringLiteral("Защищённое хранилище недоступно. Повторите попытку."));
    h.secure->failReads = false;
    ASSERT_TRUE(harness->click(kSubmit));
    ASSERT_TRUE(test::waitUntil([&] { return submitLabel() == QStringLiteral("Открыть"); }));
    EXPECT_TRUE(messageText().isEmpty());
    EXPECT_TRUE(h->appLocked());
}

TEST_F(QmlLockScreenTest, ForgotThenCancelChangesNothing)
{
    ASSERT_TRUE(harness->click(kForgot));
    ASSERT_TRUE(waitShown(kDialog));
    EXPECT_TRUE(shown(QStringLiteral("passcode-recovery-logout")));
    ASSERT_TRUE(harness->click(QStringLiteral("passcode-recovery-cancel")));
    ASSERT_TRUE(waitShown(kDialog, false));
    EXPECT_TRUE(h->isAuthenticated());
    EXPECT_TRUE(h->appLocked());
    EXPECT_TRUE(item(kForgot)->isEnabled());
}

// Signing out reaches the service, so this runs against the fake one.
class QmlLockScreenSignOutTest : public test::NetworkStateTest {};

TEST_F(QmlLockScreenSignOutTest, ForgotThenSignOutLeavesNoLockAndNoPasscode)
{
    StateHarness h;
    ASSERT_NO_FATAL_FAILURE(test::signInLocked(h));
    test::QmlHarness harness(QSize(420, 760));
    UiServices::forEngine(&harness.engine())->theme().setReduceMotion(true);
    ASSERT_TRUE(harness.loadText(rootShowing("qrc:/Vesk/App/AppPasscodeLockScreen.qml"),
                                 {{QStringLiteral("appState"), QVariant::fromValue<QObject*>(h.state.get())}}))
        << harness.errors().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(kForgot) != nullptr; }));
    ASSERT_TRUE(harness.click(kForgot));
    ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(QStringLiteral("passcode-recovery-logout")) != nullptr; }));
    ASSERT_TRUE(harness.click(QStringLiteral("passcode-recovery-logout")));
    ASSERT_TRUE(test::waitUntil([&] { return !h->isAuthenticated() && !h->appLocked(); }));
    EXPECT_TRUE(test::waitUntil([&] { return !h->passcode().enabled; }));
    EXPECT_FALSE(h.secure->values.contains(QStringLiteral("vesk_app_passcode_hash")));
    EXPECT_EQ(logoutRequests().size(), 1);
    // Busy until the root takes the screen away with the lock.
    EXPECT_FALSE(harness.findItem(kForgot)->isEnabled());
}

TEST_F(QmlGatesTest, ScreenshotsOfTheLockScreenInBothPalettes)
{
    ASSERT_NO_FATAL_FAILURE(test::signInLocked(h));
    for (const bool dark : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(load("qrc:/Vesk/App/AppPasscodeLockScreen.qml", dark));
        ASSERT_TRUE(waitShown(kField));
        ASSERT_NO_FATAL_FAILURE(shoot(dark ? QStringLiteral("passcode-lock-dark") : QStringLiteral("passcode-lock-light")));
        ASSERT_TRUE(harness->click(kForgot));
        ASSERT_TRUE(waitShown(kDialog));
        ASSERT_NO_FATAL_FAILURE(shoot(dark ? QStringLiteral("passcode-recovery-dark") : QStringLiteral("passcode-recovery-light")));
    }
}

} // namespace
} // namespace vesk
