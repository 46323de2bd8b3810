#include "engine/plugin_registry.h"
#include "engine/vesk_app_entry.h"
#include "engine/vesk_app_host.h"
#include "engine/vesk_engine.h"
#include "tests/support/test_build_paths.h"

#include <QLibrary>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QString kBinDir = test::buildProgramFolder();
const QString kAppLibrary = kBinDir + QStringLiteral("/data/libapp.so");

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

TEST(AppLibrary, ExportsOnlyTheEntryPoint)
{
    const QString symbols = runTool(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), kAppLibrary});
    QStringList names;
    for (const QString& line : symbols.split(u'\n', Qt::SkipEmptyParts)) {
        names.append(line.split(u' ', Qt::SkipEmptyParts).last());
    }
    EXPECT_EQ(names, QStringList{QStringLiteral("vesk_app_main")}) << symbols.toStdString();
}

TEST(AppLibrary, FindsTheEngineNextToTheProgram)
{
    const QString dynamic = runTool(QStringLiteral("readelf"), {QStringLiteral("-d"), kAppLibrary});
    EXPECT_TRUE(dynamic.contains(QStringLiteral("[$ORIGIN/..]"))) << dynamic.toStdString();
    const QString program = runTool(QStringLiteral("readelf"), {QStringLiteral("-d"), kBinDir + QStringLiteral("/vesk")});
    EXPECT_TRUE(program.contains(QStringLiteral("[$ORIGIN]"))) << program.toStdString();
}

VeskAppMainFunction loadEntry()
{
    QLibrary library(kAppLibrary);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        ADD_FAILURE() << library.errorString().toStdString();
        return nullptr;
    }
    return reinterpret_cast<VeskAppMainFunction>(library.resolve(kVeskAppMainSymbol));
}

TEST(AppLibrary, EntryPutsTheRootIntoTheHostsWindow)
{
    const VeskAppMainFunction entry = loadEntry();
    ASSERT_NE(entry, nullptr);

    VeskEngine engine;
    QQmlEngine qmlEngine;
    qmlEngine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    VeskAppHost host;
    host.qmlEngine = &qmlEngine;
    host.window = &window;
    host.messenger = &engine.messenger();
    host.plugins = &engine.plugins();
    ASSERT_EQ(entry(&host), 0);
    EXPECT_NE(window.contentItem()->findChild<QQuickItem*>(QStringLiteral("app-root")), nullptr);
}

TEST(AppLibrary, EntryAnswersFailureWithoutAHost)
{
    const VeskAppMainFunction entry = loadEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(nullptr), 1);
}

} // namespace
} // namespace vesk
