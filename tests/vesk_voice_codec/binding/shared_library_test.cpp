// The deliverable itself: exactly four exported functions, loadable by its
// absolute path, linked against libopus and nothing of Qt or libogg.
#include "tests/vesk_voice_codec/binding/binding_test_support.h"
#include "tests/vesk_voice_codec/support/voice_test_tools.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>

namespace vesk {
namespace {

QString libraryPath()
{
    return QDir(test::builtProgramFolder()).filePath(QStringLiteral("libvesk_voice_codec.so"));
}

TEST(SharedLibraryTest, ExportsExactlyTheFourFunctions)
{
    ASSERT_TRUE(QFileInfo(libraryPath()).isFile()) << libraryPath().toStdString();
    const test::ToolResult nm
        = test::runTool(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), libraryPath()});
    ASSERT_EQ(nm.exitCode, 0) << nm.err.toStdString();
    std::set<std::string> names;
    for (const QString& line : nm.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        names.insert(line.split(QLatin1Char(' '), Qt::SkipEmptyParts).last().toStdString());
    }
    const std::set<std::string> expected{"vesk_voice_codec_version", "vesk_voice_decode", "vesk_voice_encode",
                                         "vesk_voice_encode_slice"};
    EXPECT_EQ(names, expected) << nm.out.toStdString();
}

TEST(SharedLibraryTest, NeedsLibopusButNoOggLibrariesOrQt)
{
    const test::ToolResult dump = test::runTool(QStringLiteral("objdump"), {QStringLiteral("-p"), libraryPath()});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    QStringList needed;
    for (const QString& line : dump.out.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QStringLiteral("NEEDED"))) {
            needed.append(line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts).last());
        }
    }
    EXPECT_TRUE(needed.contains(QStringLiteral("libopus.so.0"))) << needed.join(QLatin1Char(',')).toStdString();
    for (const QString& library : needed) {
        EXPECT_FALSE(library.contains(QStringLiteral("ogg")) || library.contains(QStringLiteral("Qt"))
                     || library.contains(QStringLiteral("opusfile")))
            << library.toStdString();
    }
}

TEST(SharedLibraryTest, LoadsByAbsolutePathAndReportsItsVersion)
{
    void* handle = ::dlopen(libraryPath().toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    using Version = int32_t (*)();
    const auto version = reinterpret_cast<Version>(::dlsym(handle, "vesk_voice_codec_version"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), 67073);
    // Internal code is hidden.
    EXPECT_EQ(::dlsym(handle, "_ZN4vesk5voice11encodeVoiceEPKcS2_ill"), nullptr);
    EXPECT_EQ(::dlsym(handle, "_ZN4vesk5voice12oggCrcUpdateEjPKhm"), nullptr);
}

} // namespace
} // namespace vesk
