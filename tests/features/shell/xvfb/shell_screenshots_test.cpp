#include "app/application_start.h"
#include "features/shell/tolvane_shell_state.h"
#include "shared/navigation/tolvane_navigator.h"
#include "shared/guard/editor_exit_guard.h"
#include "shared/services/ui_services.h"
#include "shared/snack/app_snack_bars.h"
#include "shared/theme/tolvane_theme.h"

#include "engine/vesk_app_host.h"
#include "engine/vesk_engine.h"

#include "core/util/async/async_runtime.h"
#include "tests/support/qml_harness.h"
#include "tests/support/test_build_paths.h"

#include <QDir>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Vesk_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_ShellPlugin)

namespace vesk {
namespace {

// The application's root in a window of the program's size, as vesk starts it.
class ShellWindow {
public:
    ShellWindow(bool dark, QSize size = QSize(1320, 820))
    {
        qmlEngine.addImportPath(QStringLiteral("qrc:/"));
        // The root state follows the system preference: the platform decides the palette.
        UiServices::forEngine(&qmlEngine)->theme().setPlatformBrightness(dark ? Brightness::Dark : Brightness::Light);
        UiServices::forEngine(&qmlEngine)->theme().setDark(dark);
        window.setGeometry(QRect(QPoint(10, 10), size));
        host.qmlEngine = &qmlEngine;
        host.window = &window;
        host.messenger = &engine.messenger();
        host.plugins = &engine.plugins();
        started = startApplication(&host, QUrl(QStringLiteral("qrc:/shell_test/ShellRoot.qml"))) == 0;
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window, 10000);
        // Shortcuts need the focus window; without a window manager we ask ourselves.
        window.requestActivate();
        active = QTest::qWaitForWindowActive(&window, 5000);
    }

    [[nodiscard]] QQuickItem* find(const QString& name) { return test::findVisualItem(window.contentItem(), name); }
    [[nodiscard]] TolvaneShellState* shell()
    {
        QQuickItem* item = find(QStringLiteral("tolvane-shell"));
        return item ? item->property("shellState").value<TolvaneShellState*>() : nullptr;
    }
    [[nodiscard]] TolvaneNavigator* navigator()
    {
        QQuickItem* root = find(QStringLiteral("app-root"));
        return root ? root->findChild<TolvaneNavigator*>(QStringLiteral("main-navigator")) : nullptr;
    }

    // Lets animations settle and a frame render, then keeps the shot.
    QImage shoot(const QString& name)
    {
        QTest::qWait(600);
        const QImage image = window.grabWindow();
        QDir().mkpath(vesk::test::artifactFolder());
        const QString path = vesk::test::artifactFolder() + u'/' + name + QStringLiteral(".png");
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return image;
    }

    VeskEngine engine;
    QQmlEngine qmlEngine;
    QQuickWindow window;
    VeskAppHost host;
    bool started = false;
    bool exposed = false;
    bool active = false;
};

struct Palette {
    const char* name;
    bool dark;
    QColor background;
};

const Palette kPalettes[] = {
    {"light", false, QColor(0xFF, 0xFF, 0xFF)},
    {"dark", true, QColor(0x0F, 0x10, 0x12)},
};

TEST(ShellScreenshots, TheShellInBothPalettes)
{
    for (const Palette& palette : kPalettes) {
        SCOPED_TRACE(palette.name);
        ShellWindow shell(palette.dark);
        ASSERT_TRUE(shell.started);
        ASSERT_TRUE(shell.exposed);
        ASSERT_TRUE(shell.active);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell.find(QStringLiteral("shell-floating-navigation")); }, 10000));
        EXPECT_EQ(shell.window.rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        QQuickItem* feedButton = shell.find(QStringLiteral("shell-nav-feed"));
        ASSERT_NE(feedButton, nullptr);
        // The bar slides in on its first show; a loaded machine can still be
        // mid-way when the window is exposed.
        const QRect windowRect(0, 0, 1320, 820);
        const auto buttonInScene = [&] {
            return feedButton->mapRectToScene(QRectF(0, 0, feedButton->width(), feedButton->height())).toRect();
        };
        QRect settled;
        int steadyChecks = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QRect now = buttonInScene();
                steadyChecks = now == settled ? steadyChecks + 1 : 0;
                settled = now;
                return windowRect.contains(now) && steadyChecks >= 5;
            },
            10000));
        const QImage feed = shell.shoot(QStringLiteral("shell-%1-feed").arg(QLatin1String(palette.name)));
        ASSERT_EQ(feed.size(), QSize(1320, 820));
        EXPECT_EQ(feed.pixelColor(5, 400), palette.background);
        // The selected feed button's icon is drawn in its colour (accent on
        // light, white on the dark palette's immersive bar).
        const QRect buttonRect = buttonInScene();
        ASSERT_TRUE(windowRect.contains(buttonRect));
        bool iconDrawn = false;
        for (int y = buttonRect.top(); y <= buttonRect.bottom() && !iconDrawn; ++y) {
            for (int x = buttonRect.left(); x <= buttonRect.right() && !iconDrawn; ++x) {
                const QColor pixel = feed.pixelColor(x, y);
                iconDrawn = palette.dark ? pixel.lightness() > 200 : (pixel.blue() > 200 && pixel.red() < 140);
            }
        }
        EXPECT_TRUE(iconDrawn);

        // The catalog, with the chat badge.
        TolvaneShellState* state = shell.shell();
        ASSERT_NE(state, nullptr);
        state->setChatBadge(128);
        state->selectTab(1);
        shell.shoot(QStringLiteral("shell-%1-catalog-badge").arg(QLatin1String(palette.name)));

        // Clips on their dark column with the compact navigation.
        QTest::keyClick(&shell.window, Qt::Key_4, Qt::ControlModifier);
        ASSERT_EQ(state->selectedIndex(), 3);
        const QImage clips = shell.shoot(QStringLiteral("shell-%1-clips").arg(QLatin1String(palette.name)));
        EXPECT_EQ(clips.pixelColor(660, 300), QColor(0x05, 0x06, 0x08));
        // Compact on clips.
        EXPECT_EQ(shell.find(QStringLiteral("shell-floating-navigation"))->height(), 54);

        // A snack bar and the editor's exit dialog over the feed.
        state->selectTab(0);
        TolvaneNavigator* navigator = shell.navigator();
        ASSERT_NE(navigator, nullptr);
        navigator->snackBars()->showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Ссылка скопирована")});
        shell.shoot(QStringLiteral("shell-%1-snack-bar").arg(QLatin1String(palette.name)));
        RouteRequest dialog;
        dialog.kind = RouteKind::Dialog;
        dialog.url = EditorExitGuard::dialogUrl();
        dialog.properties = {{QStringLiteral("title"), QStringLiteral("Сохранить изменения?")},
                             {QStringLiteral("message"),
                              QStringLiteral("Сохранить публикацию вместе с выбранными медиа перед выходом?")},
                             {QStringLiteral("saveLabel"), QStringLiteral("Сохранить и выйти")},
                             {QStringLiteral("hasSave"), true}};
        navigator->push(dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell.find(QStringLiteral("editor-exit-save")) != nullptr; }, 5000));
        shell.shoot(QStringLiteral("shell-%1-exit-dialog").arg(QLatin1String(palette.name)));
    }
}

TEST(ShellScreenshots, ANarrowWindowFillsTheSectionsWithoutShortcuts)
{
    ShellWindow shell(false, QSize(800, 700));
    ASSERT_TRUE(shell.started);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.find(QStringLiteral("shell-floating-navigation")); }, 10000));
    TolvaneShellState* state = shell.shell();
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->shortcutsEnabled());
    QTest::keyClick(&shell.window, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(state->selectedIndex(), 0);
    shell.shoot(QStringLiteral("shell-light-narrow"));
}

} // namespace
} // namespace vesk
