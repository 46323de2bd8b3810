// The real program, built with the sandbox profile, against vesk-sandbox:
// both are children of this test process, so they share its private network
// and mount namespaces; the sandbox's hosts file is mounted over the test's
// own. The X display is reached through its socket file.
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

// The program and its keyring in a session bus of their own, in their own
// process group so the whole group can be stopped.
const char* const kKeyringScript =
    "printf vesk-sandbox | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 97; exec \"$@\"";

class SandboxProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(data.isValid() && home.isValid());
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("run"))));
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(QStringLiteral(VESK_ARTIFACT_DIR));
        startSandbox();
    }

    void TearDown() override
    {
        stopProgram();
        if (sandbox.state() != QProcess::NotRunning) {
            sandbox.terminate();
            sandbox.waitForFinished(10'000);
        }
    }

    void startSandbox()
    {
        sandbox.setProcessChannelMode(QProcess::MergedChannels);
        sandbox.start(QStringLiteral(VESK_SANDBOX_PROGRAM), {QStringLiteral("--data"), data.path(), QStringLiteral("--no-media")});
        ASSERT_TRUE(waitUntil([&] {
            sandboxOutput += sandbox.readAll();
            return sandboxOutput.contains("ready in") || sandbox.state() == QProcess::NotRunning;
        }, 30s));
        ASSERT_TRUE(sandboxOutput.contains("ready in")) << sandboxOutput.toStdString();
        // The sandbox's names, in this process's mount namespace only.
        const QByteArray hosts = QFile::encodeName(data.filePath(QStringLiteral("hosts")));
        ASSERT_EQ(::mount(hosts.constData(), "/etc/hosts", nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    }

    // The appearance chosen before the program starts, so no theme gate shows.
    void choosePalette(const QString& palette)
    {
        const QString folder = home.filePath(QStringLiteral("data/vesk"));
        QDir().mkpath(folder);
        QFile prefs(folder + QStringLiteral("/vesk_preferences.json"));
        ASSERT_TRUE(prefs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The preferences file keeps every key under the store's "vesk." prefix.
        prefs.write("{\"vesk.vesk_theme_preference_v1\": \"" + palette.toUtf8()
                    + "\", \"vesk.vesk_theme_choice_completed_v1\": true}");
    }

    void startProgram()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "QT_QUICK_BACKEND", "QT_SCALE_FACTOR", "WAYLAND_DISPLAY"}) {
            env.remove(QString::fromLatin1(name));
        }
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("VESK_SANDBOX_DATA"), data.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setChildProcessModifier([] { ::setsid(); });
        program.start(QStringLiteral("dbus-run-session"),
                      {QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), QString::fromLatin1(kKeyringScript),
                       QStringLiteral("keyring"), QStringLiteral(VESK_SANDBOX_CLIENT)});
        ASSERT_TRUE(program.waitForStarted());
    }

    void stopProgram()
    {
        if (program.state() == QProcess::NotRunning) {
            return;
        }
        ::kill(-pid_t(program.processId()), SIGTERM);
        if (!program.waitForFinished(15'000)) {
            ::kill(-pid_t(program.processId()), SIGKILL);
            program.waitForFinished(5'000);
        }
        programOutput += program.readAll();
    }

    // The X window id of the viewable top-level window titled "VESK".
    [[nodiscard]] WId waitForWindow()
    {
        WId found = 0;
        waitUntil([&] {
            QProcess tree;
            tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
            tree.waitForFinished(5'000);
            static const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"VESK\""),
                                                 QRegularExpression::MultilineOption);
            const QRegularExpressionMatch match = line.match(QString::fromLatin1(tree.readAll()));
            if (match.hasMatch()) {
                found = WId(match.captured(1).toULongLong(nullptr, 16));
            }
            return found != 0 || program.state() == QProcess::NotRunning;
        }, 60s);
        return found;
    }

    // What the sandbox answered, from its log: "GET /api/… -> 200".
    [[nodiscard]] bool sandboxAnswered(const QString& pathPart, int status) const
    {
        QFile log(data.filePath(QStringLiteral("sandbox.log")));
        if (!log.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QString text = QString::fromUtf8(log.readAll());
        for (const QString& line : text.split(u'\n')) {
            if (line.contains(pathPart) && line.endsWith(QStringLiteral("-> ") + QString::number(status))) {
                return true;
            }
        }
        return false;
    }

    [[nodiscard]] QImage grab(WId window, const QString& name)
    {
        // Give the first frames time to settle after the home is chosen.
        waitUntil([] { return false; }, 2s);
        QImage shot;
        // A window that is still being mapped grabs as nothing.
        waitUntil([&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
            return !shot.isNull() || program.state() == QProcess::NotRunning;
        }, 20s);
        EXPECT_NE(program.state(), QProcess::NotRunning) << program.readAll().toStdString();
        shot.save(QStringLiteral(VESK_ARTIFACT_DIR "/") + name + QStringLiteral(".png"));
        return shot;
    }

    QTemporaryDir data;
    QTemporaryDir home;
    QProcess sandbox;
    QByteArray sandboxOutput;
    QProcess program;
    QByteArray programOutput;
};

[[nodiscard]] double meanLightness(const QImage& image)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8) {
            sum += QColor(image.pixel(x, y)).lightnessF();
            ++count;
        }
    }
    return count ? sum / count : 0;
}

// Signed out, the program binds to the sandbox's release and reaches the
// sign-in screen (no profile is asked for), in the light and the dark palette.
TEST_F(SandboxProgramTest, TheProgramStartsSignedOutAgainstTheSandbox)
{
    double lightness[2] = {0, 0};
    const QString palettes[2] = {QStringLiteral("light"), QStringLiteral("dark")};
    for (int i = 0; i < 2; ++i) {
        choosePalette(palettes[i]);
        startProgram();
        const WId window = waitForWindow();
        ASSERT_NE(window, WId(0)) << "no window titled VESK\n" << program.readAll().toStdString();
        ASSERT_TRUE(waitUntil([&] { return sandboxAnswered(QStringLiteral("/api/backend/binding/resolve/"), 200); }, 30s))
            << program.readAll().toStdString();
        EXPECT_TRUE(sandboxAnswered(QStringLiteral("/api/public/config/"), 200));
        const QImage shot = grab(window, QStringLiteral("signed-out-") + palettes[i]);
        ASSERT_EQ(shot.size(), QSize(1320, 820));
        lightness[i] = meanLightness(shot);
        EXPECT_FALSE(sandboxAnswered(QStringLiteral("/profile/"), 200));
        stopProgram();
        EXPECT_TRUE(programOutput.contains("talking to the sandbox at https://vesk.sandbox.test/api"))
            << programOutput.toStdString();
        programOutput.clear();
    }
    // The palette chosen before the start is the one shown.
    EXPECT_GT(lightness[0], lightness[1] + 0.2);
}

} // namespace
} // namespace vesk::test
