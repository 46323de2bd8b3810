#include "desktop/engine_window.h"
#include "desktop/plugin_components.h"
#include "engine/binary_messenger.h"
#include "engine/host_channel_names.h"
#include "engine/plugin_registry.h"
#include "engine/vesk_app_host.h"
#include "engine/vesk_engine.h"
#include "tests/support/test_build_paths.h"

#include <QFile>
#include <QLibrary>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk {
namespace {

QString realDataFolder()
{
    return test::buildProgramFolder() + QStringLiteral("/data");
}

QQuickItem* appRoot(QQuickWindow& window)
{
    return window.contentItem()->findChild<QQuickItem*>(QStringLiteral("app-root"));
}

TEST(EngineWindow, OpensTheMainWindowWithAppInIt)
{
    EngineWindow window({realDataFolder(), {QStringLiteral("--flag")}});
    ASSERT_TRUE(window.create()) << window.errorString().toStdString();
    QQuickWindow* quickWindow = window.window();
    ASSERT_NE(quickWindow, nullptr);
    EXPECT_EQ(quickWindow->title(), QStringLiteral("VESK"));
    EXPECT_EQ(quickWindow->geometry(), QRect(10, 10, 1320, 820));
    EXPECT_EQ(quickWindow->minimumSize(), QSize(960, 640));
    EXPECT_TRUE(quickWindow->isVisible());

    QQuickItem* root = appRoot(*quickWindow);
    ASSERT_NE(root, nullptr) << "app's root is in the window";
    EXPECT_TRUE(QTest::qWaitFor([&] { return root->size() == QSizeF(1320, 820); }, 5000))
        << "the root fills the window: " << root->width() << "x" << root->height();
}

TEST(EngineWindow, RegistersPluginsAndChannelsBeforeApp)
{
    EngineWindow window({realDataFolder(), {}});
    ASSERT_TRUE(window.create()) << window.errorString().toStdString();
    ASSERT_NE(window.engine(), nullptr);
    EXPECT_EQ(window.engine()->plugins().registrarKeys(), pluginComponentOrder());
    for (QLatin1StringView name : {host_channels::kVoiceRecorder, host_channels::kVideoEditor, host_channels::kTheme,
                                   host_channels::kMediaExport, host_channels::kAppInfo}) {
        EXPECT_TRUE(window.engine()->messenger().hasMessageHandler(QString(name))) << name.data();
    }
}

TEST(EngineWindow, DestroyReleasesEverything)
{
    EngineWindow window({realDataFolder(), {}});
    ASSERT_TRUE(window.create());
    window.destroy();
    EXPECT_EQ(window.window(), nullptr);
    EXPECT_EQ(window.engine(), nullptr);
    window.destroy(); // twice is harmless
}

TEST(EngineWindow, MissingLibraryFailsWithItsPath)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    EngineWindow window({empty.path(), {}});
    EXPECT_FALSE(window.create());
    EXPECT_TRUE(window.errorString().contains(empty.path() + QStringLiteral("/libapp.so")))
        << window.errorString().toStdString();
    EXPECT_TRUE(window.errorString().contains(QStringLiteral("does not exist")));
    ASSERT_NE(window.window(), nullptr);
    EXPECT_FALSE(window.window()->isVisible()) << "a window that failed is never shown";
}

TEST(EngineWindow, TheHostAppWasGivenLivesAsLongAsTheWindow)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString library = data.filePath(QStringLiteral("libapp.so"));
    ASSERT_TRUE(QFile::copy(test::builtTargetFile(u"vesk_test_host_keeping_app"), library));
    EngineWindow window({data.path(), {QStringLiteral("--one"), QStringLiteral("--two")}});
    ASSERT_TRUE(window.create()) << window.errorString().toStdString();

    using KeptHost = const VeskAppHost* (*)();
    const auto keptHost = reinterpret_cast<KeptHost>(QLibrary::resolve(library, "vesk_test_kept_host"));
    ASSERT_NE(keptHost, nullptr);
    const VeskAppHost* kept = keptHost();
    // After the entry returned: still the window's own, with what it said.
    ASSERT_EQ(kept, &window.appHost());
    EXPECT_EQ(kept->abiVersion, kVeskAppHostAbiVersion);
    EXPECT_EQ(kept->arguments, (QStringList{QStringLiteral("--one"), QStringLiteral("--two")}));
    EXPECT_EQ(kept->window, window.window());
    EXPECT_EQ(kept->messenger, &window.engine()->messenger());
}

TEST(EngineWindow, LibraryWithoutEntryFails)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    ASSERT_TRUE(QFile::copy(test::builtTargetFile(u"vesk_test_no_entry_app"), data.filePath(QStringLiteral("libapp.so"))));
    EngineWindow window({data.path(), {}});
    EXPECT_FALSE(window.create());
    EXPECT_TRUE(window.errorString().contains(QStringLiteral("has no entry point vesk_app_main")))
        << window.errorString().toStdString();
}

TEST(EngineWindow, FileThatIsNotALibraryFails)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QFile fake(data.filePath(QStringLiteral("libapp.so")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not an ELF file");
    fake.close();
    EngineWindow window({data.path(), {}});
    EXPECT_FALSE(window.create());
    EXPECT_TRUE(window.errorString().startsWith(QStringLiteral("Cannot load the application library")))
        << window.errorString().toStdString();
}

} // namespace
} // namespace vesk
