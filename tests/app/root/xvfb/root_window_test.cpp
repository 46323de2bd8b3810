#include "tests/app/root/root_harness.h"

#include "app/root/tolvane_app_scope.h"
#include "app/gates/gate_keys.h"
#include "core/state/security/app_state_passcode.h"
#include "core/util/async/blocking_wait.h"
#include "shared/services/ui_services.h"
#include "tests/support/qml_harness.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>


Q_IMPORT_QML_PLUGIN(Vesk_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_LegalPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_AuthPlugin)

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// openbox on the Xvfb display, for the length of the test program.
class WindowManager {
public:
    WindowManager()
    {
        m_process.start(u"openbox"_s, {u"--sm-disable"_s});
        started = m_process.waitForStarted(5000);
        // Up once it has claimed the screen.
        ready = started && waitUntil([] {
            QProcess probe;
            probe.start(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s});
            probe.waitForFinished(2000);
            return probe.readAllStandardOutput().contains("window id");
        }, 10s);
    }
    ~WindowManager()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    bool started = false;
    bool ready = false;

private:
    QProcess m_process;
};

const QString kPin = u"482915"_s;

// The root's QML in a real window, over a root state, with the real lock
// screen and theme gate.
class RootWindow {
public:
    explicit RootWindow(RootHarness::Options options = {}) : root(std::move(options))
    {
        TolvaneAppScope::install(qml.engine(), root.root.get());
        loaded = qml.load(QUrl(u"qrc:/Vesk/App/Main.qml"_s));
        root.lifecycle.attach(qml.window());
    }

    // Signed in with a passcode set, the shell shown.
    [[nodiscard]] bool signInWithPasscode()
    {
        root.endFrame();
        root.signIn(u"tok-a"_s, u"1"_s);
        root.endFrame();
        return blockingWait(root->state().appPasscode().setAppPasscode(kPin)) && shown(u"tolvane-shell"_s);
    }

    // Keys one by one into the window, as a keyboard would.
    void type(const QString& keys)
    {
        for (const QChar key : keys) {
            QTest::keyClick(qml.window(), key.toLatin1());
        }
    }

    void setDark(bool dark)
    {
        TolvaneTheme& theme = UiServices::forEngine(&qml.engine())->theme();
        theme.setFollowsPlatform(false);
        theme.setDark(dark);
        theme.setPlatformBrightness(dark ? Brightness::Dark : Brightness::Light);
    }

    [[nodiscard]] bool shown(const QString& name)
    {
        return waitUntil([&] {
            QQuickItem* item = qml.findItem(name);
            return item && item->isVisible();
        });
    }

    QImage shoot(const QString& name)
    {
        waitUntil([] { return false; }, 500ms);
        const QImage image = qml.grab();
        QDir().mkpath(vesk::test::artifactFolder());
        EXPECT_TRUE(image.save(vesk::test::artifactFolder() + u'/' + name + u".png"_s)) << name.toStdString();
        return image;
    }

    RootHarness root;
    QmlHarness qml{QSize(1320, 820)};
    bool loaded = false;
};

TEST(RootWindow, MinimisingLocksAndTheRealLockScreenComesFirstOnRestore)
{
    WindowManager wm;
    ASSERT_TRUE(wm.ready) << "openbox did not start";
    RootWindow window;
    ASSERT_TRUE(window.loaded) << window.qml.errors().toStdString();
    RootHarness& root = window.root;
    ASSERT_TRUE(root.waitLoaded());
    ASSERT_TRUE(window.signInWithPasscode());
    EXPECT_FALSE(root->state().appLocked());
    QQuickWindow* qwindow = window.qml.window();
    qwindow->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return root.lifecycle.state() == AppLifecycleState::Resumed; }));

    qwindow->showMinimized();
    ASSERT_TRUE(waitUntil([&] { return root.lifecycle.state() == AppLifecycleState::Hidden; }, 10s))
        << "the window manager reported no minimise";
    EXPECT_TRUE(root->state().appLocked());
    EXPECT_FALSE(root->appInForeground());

    qwindow->showNormal();
    qwindow->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return root.lifecycle.state() == AppLifecycleState::Resumed; }, 10s));
    const QString lockScreen = QString::fromUtf16(gate_keys::kPasscodeLockScreen);
    ASSERT_TRUE(window.shown(lockScreen));
    QQuickItem* mainStack = window.qml.findItem(u"root-main-stack"_s);
    ASSERT_NE(mainStack, nullptr);
    EXPECT_FALSE(mainStack->isVisible()) << "the lock screen comes first";
    window.shoot(u"root-light-lock-screen-after-restore"_s);

    // The right PIN through the real field, as typed.
    QQuickItem* field = window.qml.findItem(QString::fromUtf16(gate_keys::kPasscodeLockField));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); })) << "the field takes the keys";
    window.type(kPin);
    QTest::keyClick(qwindow, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !root->state().appLocked(); }, 10s));
    EXPECT_TRUE(waitUntil([&] { return mainStack->isVisible(); }));
    EXPECT_TRUE(window.shown(u"tolvane-shell"_s));
    EXPECT_TRUE(waitUntil([&] { return window.qml.findItem(lockScreen) == nullptr; }));
}

TEST(RootWindow, StartUpScreensInBothPalettes)
{
    for (const bool dark : {false, true}) {
        const QString palette = dark ? u"dark"_s : u"light"_s;
        SCOPED_TRACE(palette.toStdString());
        {
            // The load held: the splash.
            OneShot<void> release;
            RootHarness::Options options;
            options.holdBinding = release;
            RootWindow window(options);
            ASSERT_TRUE(window.loaded) << window.qml.errors().toStdString();
            window.setDark(dark);
            ASSERT_TRUE(window.shown(u"root-home-splash"_s));
            window.shoot(u"root-%1-splash"_s.arg(palette));
            release.complete();
        }
        {
            // The secure store unreadable: the session retry screen.
            RootHarness::Options options;
            options.beforeCreate = [](RootHarness& harness) { harness.secure->failReads = true; };
            RootWindow window(options);
            ASSERT_TRUE(window.loaded);
            window.setDark(dark);
            ASSERT_TRUE(window.root.waitLoaded());
            ASSERT_TRUE(window.shown(u"account-startup-retry"_s));
            window.shoot(u"root-%1-session-retry"_s.arg(palette));
        }
        {
            // Signed in with the backend binding blocked: the shell with the strip.
            RootWindow window;
            ASSERT_TRUE(window.loaded);
            window.setDark(dark);
            ASSERT_TRUE(window.root.waitLoaded());
            window.root.endFrame();
            window.root.signIn(u"tok-a"_s, u"1"_s);
            window.root->state().setBackendBindingBlocked(true);
            window.root->state().emit();
            window.root.endFrame();
            ASSERT_TRUE(window.shown(u"root-offline-strip-retry"_s));
            ASSERT_TRUE(window.shown(u"tolvane-shell"_s));
            window.shoot(u"root-%1-shell-offline-strip"_s.arg(palette));
        }
        {
            // Signed in, nothing due: the shell.
            RootWindow window;
            ASSERT_TRUE(window.loaded);
            window.setDark(dark);
            ASSERT_TRUE(window.root.waitLoaded());
            window.root.endFrame();
            window.root.signIn(u"tok-a"_s, u"1"_s);
            window.root.endFrame();
            ASSERT_TRUE(window.shown(u"tolvane-shell"_s));
            EXPECT_FALSE(window.qml.findItem(QString::fromUtf16(gate_keys::kThemeChoiceBanner))->isVisible());
            window.shoot(u"root-%1-shell"_s.arg(palette));
        }
        {
            // The theme not chosen yet: the gate's banner above the shell.
            RootHarness::Options options;
            options.appearance.themeChoiceCompleted = false;
            RootWindow window(options);
            ASSERT_TRUE(window.loaded);
            window.setDark(dark);
            ASSERT_TRUE(window.root.waitLoaded());
            window.root.endFrame();
            window.root.signIn(u"tok-a"_s, u"1"_s);
            window.root.endFrame();
            ASSERT_TRUE(window.shown(QString::fromUtf16(gate_keys::kThemeChoiceBanner)));
            ASSERT_TRUE(window.shown(u"tolvane-shell"_s));
            window.shoot(u"root-%1-theme-gate-banner-over-shell"_s.arg(palette));
        }
        {
            // Locked with a passcode: the real lock screen.
            RootWindow window;
            ASSERT_TRUE(window.loaded);
            window.setDark(dark);
            ASSERT_TRUE(window.root.waitLoaded());
            ASSERT_TRUE(window.signInWithPasscode());
            window.root->state().appPasscode().lockApp();
            ASSERT_TRUE(window.shown(QString::fromUtf16(gate_keys::kPasscodeLockScreen)));
            EXPECT_FALSE(window.qml.findItem(u"root-main-stack"_s)->isVisible());
            window.shoot(u"root-%1-lock-screen"_s.arg(palette));
        }
        {
            // The error surface follows the platform's brightness.
            QmlHarness surface(QSize(640, 400));
            TolvaneTheme& theme = UiServices::forEngine(&surface.engine())->theme();
            theme.setPlatformBrightness(dark ? Brightness::Dark : Brightness::Light);
            theme.setFollowsPlatform(false);
            theme.setDark(!dark);
            ASSERT_TRUE(surface.load(QUrl(u"qrc:/Vesk/App/ReleaseErrorSurface.qml"_s)))
                << surface.errors().toStdString();
            waitUntil([] { return false; }, 500ms);
            const QImage image = surface.grab();
            QDir().mkpath(vesk::test::artifactFolder());
            EXPECT_TRUE(image.save((vesk::test::artifactFolder() + QStringLiteral("/root-%1-platform-error-surface.png")).arg(palette)));
            EXPECT_EQ(image.pixelColor(5, 5), dark ? QColor(0x0F, 0x10, 0x12) : QColor(0xF6, 0xF7, 0xF9));
        }
    }
}

} // namespace
} // namespace vesk::test
