#include "app/app_error_hooks.h"
#include "app/application_start.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/spawn.h"
#include "engine/platform_channel_error.h"
#include "engine/vesk_app_host.h"
#include "engine/vesk_engine.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"
#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

struct CameraCase {
    const char* name;
    const char* code;
    const char* message;
    QVariant details;
    const char* stack;
    bool recoverable;
};

void PrintTo(const CameraCase& value, std::ostream* out)
{
    *out << value.name;
}

class CameraChannelFilter : public ::testing::TestWithParam<CameraCase> { };

TEST_P(CameraChannelFilter, NamesTheCameraAndABrokenChannel)
{
    const CameraCase& c = GetParam();
    const PlatformChannelError error(QString::fromUtf8(c.code), QString::fromUtf8(c.message), c.details);
    EXPECT_EQ(isRecoverableCameraChannelError(error, QString::fromUtf8(c.stack)), c.recoverable);
    EXPECT_EQ(isRecoverableCameraChannelError(std::make_exception_ptr(error), QString::fromUtf8(c.stack)),
              c.recoverable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraChannelFilter,
    ::testing::Values(
        CameraCase{"camera_code_channel_error_message", "CameraAccess", "channel-error", {}, "", true},
        CameraCase{"any_case", "CAMERA", "Channel-Error while reading", {}, "", true},
        CameraCase{"unable_to_establish", "unknown", "Unable to establish connection on channel", {}, "at camera.cpp:1", true},
        CameraCase{"camera_in_details", "x", "channel-error", QVariantMap{{u"plugin"_s, u"camera"_s}}, "", true},
        CameraCase{"camera_in_stack_only", "x", "channel-error", {}, "CameraController.start", true},
        CameraCase{"camera_but_time_out", "camera", "timed out", {}, "", false},
        CameraCase{"channel_error_without_camera", "audio", "channel-error", {}, "", false},
        CameraCase{"nothing", "", "", {}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraChannelFilter, OnlyPlatformChannelErrorsCount)
{
    EXPECT_FALSE(isRecoverableCameraChannelError(std::make_exception_ptr(std::runtime_error("camera channel-error"))));
    EXPECT_FALSE(isRecoverableCameraChannelError(std::exception_ptr()));
}

struct Counts {
    std::map<ReleaseDiagnosticCode, int> byCode;
    int operator[](ReleaseDiagnosticCode code) const
    {
        const auto it = byCode.find(code);
        return it == byCode.end() ? 0 : it->second;
    }
};

QCoro::Task<void> failWith(std::exception_ptr error)
{
    QCoro::Task<void> turn = []() -> QCoro::Task<void> { co_return; }();
    co_await std::move(turn);
    std::rethrow_exception(error);
}

TEST(AppErrorHooks, AsyncErrorsCountUncaughtAndFrameworkButCameraChannelErrorsNothing)
{
    Counts counts;
    QList<int> exits;
    AppErrorHooks hooks([&](ReleaseDiagnosticCode code) { ++counts.byCode[code]; },
                        [&](int code) { exits.append(code); });
    AsyncRuntime runtime;
    runtime.setSpawnErrorHook([&](std::exception_ptr error) { hooks.zoneError(error); });

    spawn(runtime, failWith(std::make_exception_ptr(PlatformChannelError(u"camera"_s, u"channel-error"_s))));
    spawn(runtime, failWith(std::make_exception_ptr(PlatformChannelError(u"camera"_s, u"timed out"_s))));
    spawn(runtime, failWith(std::make_exception_ptr(std::runtime_error("boom"))));
    ASSERT_TRUE(test::waitUntil([&] { return counts[ReleaseDiagnosticCode::uncaught] == 2; }));
    EXPECT_EQ(counts[ReleaseDiagnosticCode::framework], 2);
    EXPECT_EQ(counts[ReleaseDiagnosticCode::render], 0);

    // The framework hook alone: once, and never for the camera.
    hooks.frameworkError(std::make_exception_ptr(std::runtime_error("layout")));
    hooks.frameworkError(std::make_exception_ptr(PlatformChannelError(u"x"_s, u"channel-error"_s)), u"camera.qml"_s);
    EXPECT_EQ(counts[ReleaseDiagnosticCode::framework], 3);
    EXPECT_EQ(counts[ReleaseDiagnosticCode::uncaught], 2);

    // The platform hook answers and records nothing.
    EXPECT_TRUE(hooks.platformError(std::make_exception_ptr(PlatformChannelError(u"camera"_s, u"channel-error"_s))));
    EXPECT_FALSE(hooks.platformError(std::make_exception_ptr(std::runtime_error("x"))));
    EXPECT_EQ(counts[ReleaseDiagnosticCode::framework], 3);

    qunsetenv("VESK_WINDOWS_SMOKE");
    hooks.renderError(u"Broken.qml"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(counts[ReleaseDiagnosticCode::render], 1);
    EXPECT_TRUE(exits.isEmpty());
}

TEST(AppErrorHooks, AnExceptionOutOfAnEventHandlerCountsFrameworkAndIsTakenCareOf)
{
    Counts counts;
    AppErrorHooks hooks([&](ReleaseDiagnosticCode code) { ++counts.byCode[code]; }, [](int) {});

    EXPECT_TRUE(hooks.eventDispatchError(std::make_exception_ptr(std::runtime_error("paint"))));
    EXPECT_EQ(counts[ReleaseDiagnosticCode::framework], 1);
    EXPECT_EQ(counts[ReleaseDiagnosticCode::uncaught], 0);
    // The camera's recoverable channel errors are taken care of without a count.
    EXPECT_TRUE(hooks.eventDispatchError(
        std::make_exception_ptr(PlatformChannelError(u"camera"_s, u"Unable to establish connection on channel"_s))));
    EXPECT_EQ(counts[ReleaseDiagnosticCode::framework], 1);
}

TEST(AppErrorHooks, SmokeModeIsExactlyOne)
{
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {"true", false}, {"1 ", false}, {" 1", false}, {"", false}};
    for (const auto& [value, smoke] : cases) {
        qputenv("VESK_WINDOWS_SMOKE", value);
        EXPECT_EQ(isWindowsInstallerSmokeMode(), smoke) << '"' << value << '"';
    }
    qunsetenv("VESK_WINDOWS_SMOKE");
    EXPECT_FALSE(isWindowsInstallerSmokeMode());
}

// Run in a child process by the test below: the application started on a
// root whose Loader fails; exits 0 once the error surface is in place.
TEST(EntrySmokeChild, RunsARootWhoseLoaderFails)
{
    if (qgetenv("VESK_SMOKE_CHILD") != "1") {
        GTEST_SKIP() << "run by SmokeModeEndsTheProcessWith70OnARenderError";
    }
    VeskEngine engine;
    QQmlEngine qmlEngine;
    qmlEngine.addImportPath(u"qrc:/"_s);
    QQuickWindow window;
    window.setGeometry(10, 10, 640, 480);
    VeskAppHost host;
    host.qmlEngine = &qmlEngine;
    host.window = &window;
    host.messenger = &engine.messenger();
    host.plugins = &engine.plugins();
    ASSERT_EQ(startApplication(&host, QUrl(u"qrc:/test_roots/FailingLoaderRoot.qml"_s)), 0);
    window.show();
    const bool surface = test::waitUntil([&] {
        return test::findVisualItem(window.contentItem(), u"release-error-surface"_s) != nullptr;
    });
    // Still running a while later: the program keeps going.
    QTimer::singleShot(300, [] {});
    test::waitUntil([] { return false; }, std::chrono::milliseconds(400));
    std::fflush(nullptr);
    std::_Exit(surface ? 0 : 3);
}

TEST(EntrySmoke, SmokeModeEndsTheProcessWith70OnARenderError)
{
    const std::pair<const char*, int> cases[] = {{"1", 70}, {nullptr, 0}, {"0", 0}, {"true", 0}, {"1 ", 0}};
    for (const auto& [value, expected] : cases) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"VESK_SMOKE_CHILD"_s, u"1"_s);
        environment.remove(u"VESK_WINDOWS_SMOKE"_s);
        if (value) {
            environment.insert(u"VESK_WINDOWS_SMOKE"_s, QString::fromLatin1(value));
        }
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_filter=EntrySmokeChild.RunsARootWhoseLoaderFails"_s});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), expected)
            << "VESK_WINDOWS_SMOKE=" << (value ? value : "(unset)") << "\n" << child.readAll().toStdString();
    }
}

} // namespace
} // namespace vesk

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

TEST(AppErrorHooks, ALoaderThatFailsCountsFrameworkAndRenderAndShowsTheErrorSurface)
{
    std::map<ReleaseDiagnosticCode, int> counts;
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    AppErrorHooks hooks([&](ReleaseDiagnosticCode code) { ++counts[code]; }, [](int) {});
    AppErrorHooks::installForEngine(engine, &hooks);
    QObject::connect(&engine, &QQmlEngine::warnings, &hooks, &AppErrorHooks::qmlWarnings);
    qunsetenv("VESK_WINDOWS_SMOKE");

    QQmlComponent component(&engine, QUrl(u"qrc:/test_roots/FailingLoaderRoot.qml"_s));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> root(component.create());
    auto* item = qobject_cast<QQuickItem*>(root.get());
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisualItem(item, u"release-error-surface"_s) != nullptr; }));
    EXPECT_EQ(counts[ReleaseDiagnosticCode::render], 1);
    EXPECT_EQ(counts[ReleaseDiagnosticCode::framework], 1);
    EXPECT_EQ(counts[ReleaseDiagnosticCode::uncaught], 0);
}

TEST(ReleaseErrorSurface, TheTextIsFifteenPixelsSemiBoldInThePlatformsColours)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark platform" : "light platform");
        test::QmlHarness qml(QSize(480, 240));
        TolvaneTheme& theme = UiServices::forEngine(&qml.engine())->theme();
        theme.setPlatformBrightness(dark ? Brightness::Dark : Brightness::Light);
        theme.setFollowsPlatform(false);
        // The application's own theme the other way round: not read here.
        theme.setDark(!dark);
        ASSERT_TRUE(qml.load(QUrl(u"qrc:/Vesk/App/ReleaseErrorSurface.qml"_s))) << qml.errors().toStdString();
        QQuickItem* text = qml.findItem(u"release-error-surface-text"_s);
        ASSERT_NE(text, nullptr);
        const QFont font = text->property("font").value<QFont>();
        EXPECT_EQ(font.pixelSize(), 15);
        EXPECT_EQ(font.weight(), QFont::DemiBold);
        EXPECT_EQ(text->property("text").toString(), u"Не удалось показать этот раздел"_s);
        EXPECT_EQ(text->property("color").value<QColor>(), dark ? QColor(0xF2, 0xF3, 0xF5) : QColor(0x11, 0x13, 0x18));
    }
}

} // namespace
} // namespace vesk
