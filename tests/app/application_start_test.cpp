#include "app/application_runtime.h"
#include "app/application_start.h"
#include "app/release_diagnostics.h"
#include "app/root/tolvane_app_state.h"
#include "core/api/tolvane_api.h"
#include "core/media/cache/media_runtime.h"
#include "core/media/media_playback_priority.h"
#include "core/state/app_state.h"
#include "core/json/json_parser.h"
#include "core/storage/json_file_preferences_store.h"
#include "app/root_item_loader.h"
#include "core/media/cache/app_media_cache.h"
#include "core/util/async/blocking_wait.h"
#include "shared/image/app_image_provider.h"
#include "engine/binary_messenger.h"
#include "engine/event_dispatch_errors.h"
#include "engine/plugin_registry.h"
#include "engine/vesk_app_host.h"
#include "engine/vesk_engine.h"
#include "tests/support/qml_harness.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

Q_IMPORT_QML_PLUGIN(Vesk_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_ShellPlugin)

namespace vesk {
namespace {

// What vesk hands over, minus the program around it.
class ApplicationStartTest : public ::testing::Test {
protected:
    ApplicationStartTest()
    {
        qmlEngine.addImportPath(QStringLiteral("qrc:/"));
        window.setGeometry(10, 10, 1320, 820);
        host.arguments = {QStringLiteral("--one")};
        host.qmlEngine = &qmlEngine;
        host.window = &window;
        host.messenger = &engine.messenger();
        host.plugins = &engine.plugins();
    }

    [[nodiscard]] QQuickItem* root() const
    {
        return window.contentItem()->findChild<QQuickItem*>(QStringLiteral("app-root"));
    }

    VeskEngine engine;
    QQmlEngine qmlEngine;
    QQuickWindow window;
    VeskAppHost host;
};

TEST_F(ApplicationStartTest, PutsTheRootWithItsHomeIntoTheWindow)
{
    ASSERT_EQ(startApplication(&host, applicationRootUrl()), 0);
    QQuickItem* item = root();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->parentItem(), window.contentItem());
    EXPECT_EQ(item->parent(), window.contentItem()) << "owned by the window's content";
    // The light palette's page background (the offscreen platform is light).
    EXPECT_EQ(item->property("color").value<QColor>(), QColor(QStringLiteral("#FFFFFF")));
    // The main navigator's first route is the root's home. This host answers
    // no "getInfo", so the backend binding cannot be prepared: signed out,
    // that is the connection failure screen, never the sign-in screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::findVisualItem(item, QStringLiteral("root-home")) != nullptr; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return test::findVisualItem(item, QStringLiteral("root-home-connection-failure")) != nullptr; }, 5000));

    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->size() == QSizeF(1320, 820); }, 5000))
        << item->width() << "x" << item->height();
}

TEST(ApplicationStartHooks, EventHandlerExceptionsGoToTheHooksOnlyWhileTheApplicationLives)
{
    EXPECT_FALSE(reportEventDispatchError(std::make_exception_ptr(std::runtime_error("before"))))
        << "no hook before the application starts";
    {
        VeskEngine engine;
        auto qmlEngine = std::make_unique<QQmlEngine>();
        qmlEngine->addImportPath(QStringLiteral("qrc:/"));
        auto window = std::make_unique<QQuickWindow>();
        VeskAppHost host;
        host.qmlEngine = qmlEngine.get();
        host.window = window.get();
        host.messenger = &engine.messenger();
        host.plugins = &engine.plugins();
        ASSERT_EQ(startApplication(&host, applicationRootUrl()), 0);
        EXPECT_TRUE(reportEventDispatchError(std::make_exception_ptr(std::runtime_error("paint"))));
        // The application's objects go with its window and QML engine; so does the hook.
        window.reset();
        qmlEngine.reset();
        EXPECT_FALSE(reportEventDispatchError(std::make_exception_ptr(std::runtime_error("after"))));
    }
}

TEST_F(ApplicationStartTest, TheStatesApiClientUsesTheProcesssOneMediaPriority)
{
    ASSERT_EQ(startApplication(&host, applicationRootUrl()), 0);
    auto* runtime = qmlEngine.findChild<ApplicationRuntime*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(runtime, nullptr);
    ASSERT_NE(runtime->root(), nullptr);
    ASSERT_NE(runtime->mediaPlaybackPriority(), nullptr);
    MediaPlaybackPriority& clients = runtime->root()->state().api()->mediaPlaybackPriority();
    EXPECT_EQ(&clients, runtime->mediaPlaybackPriority().get());
    ASSERT_NE(runtime->mediaRuntime(), nullptr);
    EXPECT_EQ(runtime->mediaRuntime()->playbackPriority().get(), &clients) << "the media runtime keeps the same one";
}

TEST_F(ApplicationStartTest, ClearingTheMediaCacheEmptiesTheViewsDecodedImages)
{
    ASSERT_EQ(startApplication(&host, applicationRootUrl()), 0);
    auto* runtime = qmlEngine.findChild<ApplicationRuntime*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(runtime, nullptr);
    ASSERT_NE(runtime->mediaRuntime(), nullptr);
    AppImageProvider* images = AppImageProvider::forEngine(&qmlEngine);
    const QString source = QStringLiteral("https://media.example.test/a.png");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    images->insertDecoded(source, QSize(8, 8), picture);
    ASSERT_TRUE(images->decodedId(source, QSize(8, 8)));
    blockingWait(runtime->mediaRuntime()->mediaCache().clear());
    EXPECT_FALSE(images->decodedId(source, QSize(8, 8))) << "the clear reaches the engine's provider";
}

TEST(ApplicationStartDiagnostics, AFailureBeforeTheRootIsCountedAsUncaughtAndWrittenBeforeTheEnd)
{
    const QString path = JsonFilePreferencesStore::filePathIn(JsonFilePreferencesStore::defaultFolder());
    QFile::remove(path);
    {
        QQmlEngine engine;
        // No step has run: no hooks, no preferences store yet.
        auto* runtime = new ApplicationRuntime(&engine);
        runtime->countStartupFailure(std::make_exception_ptr(std::runtime_error("the proxy step failed")));
    }
    // Read back from the file, as the next start would.
    const auto store = JsonFilePreferencesStore::open(path);
    const QString log = store->getString(QString(LocalReleaseDiagnostics::kPreferenceKey)).value_or(QString());
    ASSERT_FALSE(log.isEmpty()) << "no count was written";
    const JsonValue entries = parseJson(log.toUtf8());
    ASSERT_TRUE(entries.isArray()) << log.toStdString();
    ASSERT_EQ(entries.toArray().size(), 1) << log.toStdString();
    EXPECT_EQ(entries[0][u"code"].toString(), QStringLiteral("uncaught"));
    EXPECT_EQ(entries[0][u"count"].toInt(), 1);
}

TEST_F(ApplicationStartTest, RootUrlIsTheModulesMainQml)
{
    EXPECT_EQ(applicationRootUrl(), QUrl(QStringLiteral("qrc:/Vesk/App/Main.qml")));
}

TEST_F(ApplicationStartTest, RefusesAMissingHost)
{
    EXPECT_EQ(startApplication(nullptr, applicationRootUrl()), 1);
}

TEST_F(ApplicationStartTest, RefusesAHostOfAnotherVersion)
{
    host.abiVersion = kVeskAppHostAbiVersion + 1;
    EXPECT_EQ(startApplication(&host, applicationRootUrl()), 1);
    EXPECT_EQ(root(), nullptr);
}

TEST_F(ApplicationStartTest, RefusesAnIncompleteHost)
{
    for (int missing = 0; missing < 4; ++missing) {
        VeskAppHost incomplete = host;
        switch (missing) {
        case 0: incomplete.qmlEngine = nullptr; break;
        case 1: incomplete.window = nullptr; break;
        case 2: incomplete.messenger = nullptr; break;
        default: incomplete.plugins = nullptr; break;
        }
        EXPECT_EQ(startApplication(&incomplete, applicationRootUrl()), 1) << missing;
    }
    EXPECT_EQ(root(), nullptr);
}

TEST_F(ApplicationStartTest, FailsWhenTheRootFailsToLoad)
{
    EXPECT_EQ(startApplication(&host, QUrl(QStringLiteral("qrc:/test_roots/Broken.qml"))), 1);
    EXPECT_TRUE(window.contentItem()->childItems().isEmpty());
}

struct BadRoot {
    const char* name;
    const char* url;
    const char* errorFragment;
};

void PrintTo(const BadRoot& value, std::ostream* out)
{
    *out << value.name;
}

class RootItemLoaderRefuses : public ApplicationStartTest, public ::testing::WithParamInterface<BadRoot> { };

TEST_P(RootItemLoaderRefuses, WithAMessageNamingTheProblem)
{
    QString error;
    EXPECT_EQ(loadRootItem(qmlEngine, window, QUrl(QString::fromLatin1(GetParam().url)), &error), nullptr);
    EXPECT_TRUE(error.contains(QString::fromLatin1(GetParam().errorFragment))) << error.toStdString();
    EXPECT_TRUE(window.contentItem()->childItems().isEmpty()) << "nothing half-made stays in the window";
}

INSTANTIATE_TEST_SUITE_P(
    Roots, RootItemLoaderRefuses,
    ::testing::Values(BadRoot{"missing_file", "qrc:/test_roots/Missing.qml", "qrc:/test_roots/Missing.qml"},
                      BadRoot{"syntax_error", "qrc:/test_roots/Broken.qml", "qrc:/test_roots/Broken.qml:5"},
                      BadRoot{"not_an_item", "qrc:/test_roots/NotAnItem.qml", "the root is not an Item"},
                      BadRoot{"required_property_unset", "qrc:/test_roots/RequiredProperty.qml", "depth"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesk
