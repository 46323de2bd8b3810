#include "tests/app/root/root_harness.h"

#include "app/root/tolvane_app_scope.h"
#include "core/state/security/app_state_passcode.h"
#include "features/shell/tolvane_shell_state.h"
#include "shared/navigation/tolvane_navigator.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"
#include "tests/support/qml_harness.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Vesk_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_LegalPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_AuthPlugin)

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

// A Text with exactly this text is on screen.
bool textShown(QmlHarness& qml, const QString& text)
{
    const auto items = qml.root()->findChildren<QQuickItem*>();
    return std::any_of(items.begin(), items.end(), [&](QQuickItem* item) {
        return item->isVisible() && item->property("text").toString() == text;
    });
}

bool isInside(QQuickItem* item, QQuickItem* ancestor)
{
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (at == ancestor) {
            return true;
        }
    }
    return false;
}

// Pixels of the test account page's magenta, also while it fades.
int accountPagePixels(const QImage& frame)
{
    int count = 0;
    for (int y = 0; y < frame.height(); y += 8) {
        for (int x = 0; x < frame.width(); x += 8) {
            const QColor c = frame.pixelColor(x, y);
            if (c.red() - c.green() > 60 && c.blue() - c.green() > 60) {
                ++count;
            }
        }
    }
    return count;
}

// The root's QML over a root state, with the real lock screen and a test
// page for the theme gate.
class RootQmlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TolvaneAppScope::install(qml.engine(), root.root.get());
        ASSERT_TRUE(qml.load(QUrl(u"qrc:/Vesk/App/Main.qml"_s),
                             {{u"themeGateUrl"_s, QUrl(u"qrc:/root_test/TestThemeGate.qml"_s)}}))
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
    ASSERT_TRUE(waitFor(u"passcode-lock-screen"_s));
    ASSERT_TRUE(waitFor(u"passcode-lock-field"_s));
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
    EXPECT_TRUE(waitUntil([&] { return qml.findItem(u"passcode-lock-screen"_s) == nullptr; }));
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

    // Still unreadable: the load runs again and the same screen comes back.
    const qsizetype reads = root.secure->calls.size();
    ASSERT_TRUE(qml.click(u"account-startup-retry"_s));
    ASSERT_TRUE(waitUntil([&] { return root.secure->calls.size() > reads && !root->state().loading(); }));
    EXPECT_EQ(root->home(), RootHome::SessionRetry);
    ASSERT_TRUE(waitFor(u"account-startup-retry"_s));
    EXPECT_FALSE(qml.findItem(u"account-startup-sign-out"_s)->isVisible());

    // Readable again: "Повторить" opens the store and, with no session in it,
    // the sign-in screen takes the place of the retry screen.
    root.secure->failReads = false;
    ASSERT_TRUE(qml.click(u"account-startup-retry"_s));
    ASSERT_TRUE(waitUntil([&] { return root->home() == RootHome::EmailAuth; }));
    EXPECT_FALSE(root->state().secureStorageUnavailable());
    EXPECT_TRUE(waitFor(u"EmailAuthScreen"_s));
    EXPECT_EQ(qml.findItem(u"account-startup-retry"_s), nullptr);
}

TEST_F(RootQmlTest, NoFrameAfterAnAccountSwitchShowsThePreviousAccountsPage)
{
    signInToTheShell();
    auto* navigator = qobject_cast<TolvaneNavigator*>(qml.findObject(u"main-navigator"_s));
    ASSERT_NE(navigator, nullptr);
    navigator->pushPage(QUrl(u"qrc:/root_test/TestAccountPage.qml"_s));
    ASSERT_TRUE(waitUntil([&] { return accountPagePixels(qml.grab()) > 1000; })) << "the page is on screen";

    root.signIn(u"tok-b"_s, u"2"_s);
    QQuickItem* mainStack = qml.findItem(u"root-main-stack"_s);
    ASSERT_NE(mainStack, nullptr);
    int grabs = 0;
    bool resetFrameEnded = false;
    QElapsedTimer elapsed;
    elapsed.start();
    // Longer than any closing transition; until the stack shows again with
    // only the first route.
    while (elapsed.elapsed() < 600 || !mainStack->isVisible() || navigator->depth() != 1) {
        ASSERT_LT(elapsed.elapsed(), 5000) << "the stack never settled";
        const QImage frame = qml.grab();
        ++grabs;
        ASSERT_EQ(accountPagePixels(frame), 0) << "grab " << grabs << " after the switch shows the old page";
        if (!resetFrameEnded) {
            // The frame in which the reset pops the stack.
            root.endFrame();
            resetFrameEnded = true;
        }
        QTest::qWait(5);
    }
    EXPECT_GT(grabs, 20);
    EXPECT_EQ(qml.findItem(u"test-account-page"_s), nullptr);
    EXPECT_TRUE(mainStack->isVisible());
}

ChatThread unreadThread(const QString& id, qint64 unread)
{
    ChatThread::Fields fields;
    fields.id = id;
    fields.unread = unread;
    return ChatThread(std::move(fields));
}

TEST_F(RootQmlTest, TheShellsChatBadgeComesFromTheStatesThreads)
{
    signInToTheShell();
    QQuickItem* badge = qml.findItem(u"shell-nav-chats-badge"_s);
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisible());
    root.chat->threads = {unreadThread(u"a"_s, 60), unreadThread(u"b"_s, 40)};
    root->state().emit();
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* text = qml.findItem(u"shell-nav-chats-badge-text"_s);
        return text && text->isVisible() && text->property("text").toString() == u"99+"_s;
    }));
}

// The shell on its own over the root's state, as it meets the state
// changing under it.
TEST_F(RootQmlTest, TheShellGuardsASessionThatGoesUnderIt)
{
    QmlHarness shell{QSize(900, 700)};
    ASSERT_TRUE(shell.loadText("import QtQuick\nimport Vesk.Shell\nTolvaneShell { width: 900; height: 700 }\n",
                               {{u"appState"_s, QVariant::fromValue<QObject*>(&root->state())}}))
        << shell.errors().toStdString();
    const auto shown = [&](const QString& name) {
        return waitUntil([&] {
            QQuickItem* item = shell.findItem(name);
            return item && item->isVisible();
        });
    };
    // Signed out: the sign-in screen, no section and no navigation.
    ASSERT_TRUE(shown(u"EmailAuthScreen"_s));
    EXPECT_FALSE(shell.findItem(u"shell-section-feed"_s)->isVisible());
    EXPECT_FALSE(shell.findItem(u"shell-floating-navigation"_s)->isVisible());

    // The saved session cannot be read: the Part's text and "Повторить".
    root.secure->failReads = true;
    root->retryStart();
    ASSERT_TRUE(waitUntil([&] { return root->state().secureStorageUnavailable() && !root->state().loading(); }));
    ASSERT_TRUE(shown(u"shell-session-retry"_s));
    EXPECT_TRUE(textShown(shell, u"Не удалось открыть сохранённую сессию"_s));
    // Looked at in both palettes (artifacts/root).
    TolvaneTheme& theme = UiServices::forEngine(&shell.engine())->theme();
    theme.setFollowsPlatform(false);
    QDir().mkpath(vesk::test::artifactFolder());
    for (const bool dark : {false, true}) {
        theme.setDark(dark);
        waitUntil([] { return false; }, std::chrono::milliseconds(200));
        EXPECT_TRUE(shell.grab().save(vesk::test::artifactFolder() + QStringLiteral("/shell-%1-session-retry-guard.png")
                                          .arg(QLatin1String(dark ? "dark" : "light"))));
    }
    EXPECT_FALSE(shell.findItem(u"shell-sign-in"_s)->isVisible());
    const qsizetype calls = root.secure->calls.size();
    ASSERT_TRUE(shell.click(u"shell-session-retry-button"_s));
    ASSERT_TRUE(waitUntil([&] { return root.secure->calls.size() > calls && !root->state().loading(); }));

    // A session: the sections and the navigation again.
    root.secure->failReads = false;
    root.signIn(u"tok-a"_s, u"1"_s);
    ASSERT_TRUE(shown(u"shell-section-feed"_s));
    EXPECT_TRUE(shell.findItem(u"shell-floating-navigation"_s)->isVisible());
    EXPECT_FALSE(shell.findItem(u"shell-session-retry"_s)->isVisible());
}

} // namespace
} // namespace vesk::test
