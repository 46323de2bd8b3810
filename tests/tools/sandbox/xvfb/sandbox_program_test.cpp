// The sandbox build of the real program against vesk-sandbox, signed out.
#include "tests/tools/sandbox/xvfb/sandbox_program_fixture.h"

#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

// Signed out, the program binds to the sandbox's release and reaches the
// sign-in screen (no profile is asked for), in the light and the dark palette.
TEST_F(SandboxProgramTest, TheProgramStartsSignedOutAgainstTheSandbox)
{
    startSandbox();
    double lightness[2] = {0, 0};
    const QString palettes[2] = {QStringLiteral("light"), QStringLiteral("dark")};
    for (int i = 0; i < 2; ++i) {
        choosePalette(palettes[i]);
        startProgram();
        const WId window = waitForWindow();
        ASSERT_NE(window, WId(0)) << "no window titled VESK\n" << programDiagnostics();
        ASSERT_TRUE(waitUntil([&] { return sandboxAnswered(QStringLiteral("GET"), QStringLiteral("/api/backend/binding/resolve/"), 200); }, 30s))
            << programDiagnostics();
        EXPECT_TRUE(sandboxAnswered(QStringLiteral("GET"), QStringLiteral("/api/public/config/"), 200));
        const QImage shot = grab(window, QStringLiteral("signed-out-") + palettes[i]);
        ASSERT_EQ(shot.size(), QSize(1320, 820));
        lightness[i] = meanLightness(shot);
        EXPECT_EQ(sandboxAnswers(QStringLiteral("GET"), QStringLiteral("/profile/")), 0);
        stopProgram();
        EXPECT_TRUE(programOutput.contains("talking to the sandbox at https://vesk.sandbox.test/api"))
            << programOutput.toStdString();
    }
    // The palette chosen before the start is the one shown.
    EXPECT_GT(lightness[0], lightness[1] + 0.2);
}

// The production build, started with the sandbox's folder and names at
// hand, never turns to the sandbox: it reads no sandbox profile and sends the
// sandbox nothing.
TEST_F(SandboxProgramTest, TheProductionBuildIgnoresTheSandbox)
{
    startSandbox();
    choosePalette(QStringLiteral("light"));
    startProgram(test::builtTargetFile(u"vesk"));
    ASSERT_NE(waitForWindow(), WId(0)) << "no window titled VESK\n" << programDiagnostics();
    // Long enough for the start's binding and config requests to be made.
    waitUntil([] { return false; }, 15s);
    EXPECT_EQ(sandboxAnswers(QStringLiteral("GET"), QStringLiteral("/")), 0) << sandboxLog().toStdString();
    EXPECT_EQ(sandboxAnswers(QStringLiteral("POST"), QStringLiteral("/")), 0) << sandboxLog().toStdString();
    stopProgram();
    EXPECT_FALSE(programOutput.contains("talking to the sandbox")) << programOutput.toStdString();
}

} // namespace
} // namespace vesk::test
