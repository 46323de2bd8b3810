#include "tests/app/root/root_harness.h"

#include "app/root/tolvane_app_scope.h"
#include "core/state/security/app_state_passcode.h"
#include "features/shell/tolvane_shell_state.h"
#include "shared/navigation/tolvane_navigator.h"
#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vesk_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_ShellPlugin)

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

bool isInside(QQuickItem* item, QQuickItem* ancestor)
{
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (at == ancestor) {
            return true;
        }
    }
    return false;
}

// The root's QML over a root state, with test pages for the lock screen and
// the theme gate.
class RootQmlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TolvaneAppScope::install(qml.engine(), root.root.get());
        ASSERT_TRUE(qml.load(QUrl(u"qrc:/Vesk/App/Main.qml"_s),
                             {{u"lockScreenUrl"_s, QUrl(u"qrc:/root_test/TestLockPage.qml"_s)},
                              {u"themeGateUrl"_s, QUrl(u"qrc:/root_test/TestThemeGate.qml"_s)}}))
            << qml.errors().toStdString();
        ASSERT_TRUE(root.waitLoaded());
        root.endFrame();
    }

    [[nodiscard]] bool waitFor(const QString& name)
    {
        return waitUntil([&] {
            QQuickItem* item = qml.findItem(name);
            return item && item->isVisible();
        });
    }

    void signInToTheShell()
    {
        root.signIn(u"tok-a"_s, u"1"_s);
        root.endFrame();
        ASSERT_TRUE(waitFor(u"tolvane-shell"_s));
    }

    RootHarness root;
    QmlHarness qml{QSize(1320, 820)};
};

TEST_F(RootQmlTest, TheOfflineStripsRetryRerunsTheStartSequence)
{
    signInToTheShell();
    EXPECT_FALSE(qml.findItem(u"root-offline-strip"_s)->isVisible());
    root->state().setBackendBindingBlocked(true);
    root->state().emit();
    ASSERT_TRUE(waitFor(u"root-offline-strip-retry"_s));
    const int checks = root.log->count(u"updates.check"_s);
    ASSERT_TRUE(qml.click(u"root-offline-strip-retry"_s));
    EXPECT_TRUE(waitUntil([&] { return root.log->count(u"updates.check"_s) == checks + 1; }));
}

TEST_F(RootQmlTest, UnderTheLockNothingBehindItTakesShortcutsFocusOrBack)
{
    signInToTheShell();
    auto* shell = qml.findItem(u"tolvane-shell"_s);
    auto* shellState = shell->property("shellState").value<TolvaneShellState*>();
    ASSERT_NE(shellState, nullptr);
    auto* navigator = qml.findObject(u"main-navigator"_s);
    ASSERT_NE(navigator, nullptr);
    qml.window()->requestActivate();
    QTest::keyClick(qml.window(), Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(shellState->selectedIndex(), 1) << "the shortcut works while unlocked";
    auto* mainNavigator = qobject_cast<TolvaneNavigator*>(navigator);
    ASSERT_NE(mainNavigator, nullptr);
    mainNavigator->pushPage(QUrl(u"qrc:/Vesk/App/ScreenPlaceholderPage.qml"_s), {{u"title"_s, u"Чат"_s}});
    ASSERT_TRUE(waitUntil([&] { return mainNavigator->depth() == 2; }));

    root->state().passcode().enabled = true;
    root->state().appPasscode().lockApp();
    ASSERT_TRUE(waitFor(u"test-lock-page"_s));
    QQuickItem* mainStack = qml.findItem(u"root-main-stack"_s);
    ASSERT_NE(mainStack, nullptr);
    EXPECT_FALSE(mainStack->isVisible());
    EXPECT_FALSE(mainStack->isEnabled());

    for (int key = Qt::Key_1; key <= Qt::Key_5; ++key) {
        QTest::keyClick(qml.window(), Qt::Key(key), Qt::ControlModifier);
    }
    EXPECT_EQ(shellState->selectedIndex(), 1) << "Ctrl+1..5 reach nothing behind the lock";
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(qml.window(), Qt::Key_Tab);
        QQuickItem* focused = qml.window()->activeFocusItem();
        EXPECT_FALSE(focused && isInside(focused, mainStack)) << "Tab reached " << focused->objectName().toStdString();
    }
    EXPECT_FALSE(mainStack->hasActiveFocus());
    // The back request is consumed: the chat under the lock stays.
    QTest::keyClick(qml.window(), Qt::Key_Back);
    EXPECT_TRUE(root->handleSystemBack());
    EXPECT_EQ(mainNavigator->depth(), 2);

    // Unlocked: the chat is where it was.
    root->state().passcode().locked = false;
    root->state().emit();
    ASSERT_TRUE(waitUntil([&] { return mainStack->isVisible(); }));
    EXPECT_EQ(mainNavigator->depth(), 2);
    EXPECT_TRUE(waitUntil([&] { return qml.findItem(u"test-lock-page"_s) == nullptr; }));
}

TEST_F(RootQmlTest, TheConnectionFailuresRetryRerunsTheStartSequence)
{
    root.updates->bindingPrepared = false;
    const int checks = root.log->count(u"updates.check"_s);
    root->retryStart();
    ASSERT_TRUE(waitUntil([&] { return root->home() == RootHome::ConnectionFailure; }));
    ASSERT_TRUE(waitFor(u"root-connection-failure-retry"_s));
    ASSERT_TRUE(qml.click(u"root-connection-failure-retry"_s));
    EXPECT_TRUE(waitUntil([&] { return root.log->count(u"updates.check"_s) == checks + 2; }));
}

TEST_F(RootQmlTest, TheProfileRetryScreenOffersRetryAndSignOut)
{
    AppState& state = root->state();
    state.setSessionCredentials(u"tok"_s, u"Token"_s, u"sid"_s);
    state.enterRealMode();
    state.emit();
    root.endFrame();
    ASSERT_TRUE(waitFor(u"root-home-profile-retry"_s));
    ASSERT_TRUE(waitFor(u"account-startup-retry"_s));
    ASSERT_TRUE(waitFor(u"account-startup-sign-out"_s));
    ASSERT_TRUE(qml.click(u"account-startup-sign-out"_s));
    EXPECT_TRUE(waitUntil([&] { return root->home() == RootHome::EmailAuth; }, std::chrono::seconds(20)));
    // The account changed: the stack is hidden until the reset's frame.
    EXPECT_FALSE(qml.findItem(u"root-main-stack"_s)->isVisible());
    root.endFrame();
    EXPECT_TRUE(waitFor(u"EmailAuthScreen"_s));
}

TEST_F(RootQmlTest, TheSessionRetryScreenHasNoSignOut)
{
    root.secure->failReads = true;
    root->retryStart();
    ASSERT_TRUE(waitUntil([&] { return root->home() == RootHome::SessionRetry; }));
    ASSERT_TRUE(waitFor(u"account-startup-retry"_s));
    EXPECT_FALSE(qml.findItem(u"account-startup-sign-out"_s)->isVisible());
    ASSERT_TRUE(qml.click(u"account-startup-retry"_s));
}

} // namespace
} // namespace vesk::test
