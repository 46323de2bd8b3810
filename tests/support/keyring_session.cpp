#include "tests/support/keyring_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

constexpr const char* kChildVariable = "VESK_TEST_CHILD_SESSION";
constexpr int kChildLimitMs = 180'000;

// Starts gnome-keyring (it forks into the background and registers on the
// session bus) and then becomes the test binary.
const char* const kKeyringScript =
    "printf \"$VESK_KEYRING_PASSWORD\" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 97; "
    "exec \"$@\"";

} // namespace

bool inChildSession()
{
    return qEnvironmentVariable(kChildVariable) == QStringLiteral("1");
}

void expectCurrentTestPassesIn(ChildSession session)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name());
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("run")));
    ASSERT_TRUE(QFile::setPermissions(home.path() + QStringLiteral("/run"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                             "DBUS_SESSION_BUS_ADDRESS", "GNOME_KEYRING_CONTROL"}) {
        environment.remove(QString::fromLatin1(name));
    }

    const QString self = QCoreApplication::applicationFilePath();
    const QString filter = QStringLiteral("--gtest_filter=") + name;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    if (session == ChildSession::UnlockedKeyring || session == ChildSession::KeyringWithoutCollection) {
        environment.insert(QStringLiteral("VESK_KEYRING_PASSWORD"),
                           session == ChildSession::UnlockedKeyring ? QStringLiteral("secret") : QString());
        const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        if (runner.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
            FAIL() << "dbus-run-session and gnome-keyring-daemon are needed (scripts/packages.txt)";
        }
        child.setProgram(runner);
        child.setArguments({QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                            QString::fromLatin1(kKeyringScript), QStringLiteral("keyring-session"), self, filter});
    } else {
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-such-bus"));
        child.setProgram(self);
        child.setArguments({filter});
    }
    child.setProcessEnvironment(environment);
    child.start();
    ASSERT_TRUE(child.waitForStarted()) << child.errorString().toStdString();
    if (!child.waitForFinished(kChildLimitMs)) {
        child.kill();
        child.waitForFinished();
        FAIL() << name.toStdString() << " did not finish in its child session:\n" << child.readAll().toStdString();
    }
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

} // namespace vesk::test
