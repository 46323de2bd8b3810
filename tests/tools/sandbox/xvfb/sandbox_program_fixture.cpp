#include "tests/tools/sandbox/xvfb/sandbox_program_fixture.h"

#include "tests/support/network_isolation.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>

#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace vesk::test {

using namespace std::chrono_literals;

namespace {

// The keyring unlocked in the program's own session bus, whose address the
// test reads to reach the program's accessibility tree.
const char* const kKeyringScript =
    "printf '%s' \"$DBUS_SESSION_BUS_ADDRESS\" > \"$VESK_TEST_BUS_FILE.part\" && mv \"$VESK_TEST_BUS_FILE.part\" "
    "\"$VESK_TEST_BUS_FILE\" || exit 96; "
    "printf vesk-sandbox | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 97; exec \"$@\"";

QString busFile(const QTemporaryDir& home)
{
    return home.filePath(QStringLiteral("session-bus"));
}

// One line of the sandbox log, "<time> <host> <METHOD> <target> -> <status>",
// split after the time.
struct LoggedRequest {
    QString method;
    QString target;
    int status = 0;
};

QList<LoggedRequest> loggedRequests(const QString& log)
{
    static const QRegularExpression line(QStringLiteral("^\\S+ \\S+ ([A-Z]+) (\\S+) -> (\\d+)$"),
                                         QRegularExpression::MultilineOption);
    QList<LoggedRequest> requests;
    for (auto match = line.globalMatch(log); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        requests.append({found.captured(1), found.captured(2), found.captured(3).toInt()});
    }
    return requests;
}

void runTool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, arguments);
    ASSERT_TRUE(process.waitForFinished(30'000)) << tool.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << tool.toStdString() << ": " << process.readAll().toStdString();
}

} // namespace

void SandboxProgramTest::SetUp()
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    ASSERT_TRUE(data.isValid() && home.isValid());
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("run"))));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(vesk::test::artifactFolder());
}

void SandboxProgramTest::TearDown()
{
    stopProgram();
    stopSandbox();
    if (m_hostsMounted) {
        ::umount("/etc/hosts");
    }
}

void SandboxProgramTest::startSandbox(const QStringList& switches)
{
    sandboxOutput.clear();
    sandbox.setProcessChannelMode(QProcess::MergedChannels);
    sandbox.start(test::builtTargetFile(u"vesk_sandbox"),
                  QStringList{QStringLiteral("--data"), data.path(), QStringLiteral("--no-media")} + switches);
    ASSERT_TRUE(waitUntil([&] {
        sandboxOutput += sandbox.readAll();
        return sandboxOutput.contains("ready in") || sandbox.state() == QProcess::NotRunning;
    }, 60s));
    ASSERT_TRUE(sandboxOutput.contains("ready in")) << sandboxOutput.toStdString();
    static const QRegularExpression ready(QStringLiteral("ready in (\\d+) ms"));
    sandboxReadyMillis = ready.match(QString::fromUtf8(sandboxOutput)).captured(1).toLongLong();
    if (!m_hostsMounted) {
        // The sandbox's names, in this process's mount namespace only.
        const QByteArray hosts = QFile::encodeName(data.filePath(QStringLiteral("hosts")));
        ASSERT_EQ(::mount(hosts.constData(), "/etc/hosts", nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
        m_hostsMounted = true;
    }
}

void SandboxProgramTest::stopSandbox()
{
    if (sandbox.state() != QProcess::NotRunning) {
        sandbox.terminate();
        if (!sandbox.waitForFinished(10'000)) {
            sandbox.kill();
            sandbox.waitForFinished(5'000);
        }
    }
}

void SandboxProgramTest::choosePalette(const QString& palette)
{
    const QString folder = home.filePath(QStringLiteral("data/vesk"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/vesk_preferences.json");
    QJsonObject preferences;
    QFile existing(path);
    // Whatever the program stored stays; only the appearance is set.
    if (existing.open(QIODevice::ReadOnly)) {
        preferences = QJsonDocument::fromJson(existing.readAll()).object();
        existing.close();
    }
    // The preferences file keeps every key under the store's "vesk." prefix.
    preferences.insert(QStringLiteral("vesk.vesk_theme_preference_v1"), palette);
    preferences.insert(QStringLiteral("vesk.vesk_theme_choice_completed_v1"), true);
    QFile prefs(path);
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    prefs.write(QJsonDocument(preferences).toJson(QJsonDocument::Compact));
}

void SandboxProgramTest::startProgram(const QString& executable)
{
    QFile::remove(busFile(home));
    m_tree.reset();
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
    env.insert(QStringLiteral("VESK_TEST_BUS_FILE"), busFile(home));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The tree a screen reader reads, without a desktop that asks for it.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setChildProcessModifier([] { ::setsid(); });
    programOutput.clear();
    program.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), QString::fromLatin1(kKeyringScript),
                   QStringLiteral("keyring"), executable});
    ASSERT_TRUE(program.waitForStarted());
}

void SandboxProgramTest::stopProgram()
{
    m_tree.reset();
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

namespace {

// Every top-level window titled VESK, in the tree's order.
QList<WId> windowsTitledVesk()
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    tree.waitForFinished(5'000);
    static const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"VESK\""), QRegularExpression::MultilineOption);
    QList<WId> found;
    QRegularExpressionMatchIterator matches = line.globalMatch(QString::fromLatin1(tree.readAll()));
    while (matches.hasNext()) {
        found.append(WId(matches.next().captured(1).toULongLong(nullptr, 16)));
    }
    return found;
}

} // namespace

WId SandboxProgramTest::waitForWindow()
{
    WId found = 0;
    waitUntil([&] {
        const QList<WId> windows = windowsTitledVesk();
        found = windows.isEmpty() ? 0 : windows.first();
        return found != 0 || program.state() == QProcess::NotRunning;
    }, 60s);
    return found;
}

QImage SandboxProgramTest::grab(WId window, const QString& name)
{
    // Give the first frames time to settle after the home is chosen.
    waitUntil([] { return false; }, 2s);
    QImage shot;
    // A window that is still being mapped grabs as nothing; on a loaded
    // machine the one found first may not be the one mapped, so any window
    // of that title that grabs will do.
    waitUntil([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
        if (shot.isNull()) {
            for (const WId other : windowsTitledVesk()) {
                shot = QGuiApplication::primaryScreen()->grabWindow(other).toImage();
                if (!shot.isNull()) {
                    break;
                }
            }
        }
        return !shot.isNull() || program.state() == QProcess::NotRunning;
    }, 20s);
    EXPECT_NE(program.state(), QProcess::NotRunning) << programDiagnostics();
    EXPECT_FALSE(shot.isNull()) << "no window titled VESK could be grabbed\n" << programDiagnostics();
    shot.save(vesk::test::artifactFolder() + u'/' + name + QStringLiteral(".png"));
    return shot;
}

QList<AccessibleNode> SandboxProgramTest::shownNodes()
{
    if (!m_tree) {
        QFile file(busFile(home));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        m_tree = std::make_unique<AccessibilityTree>(QString::fromUtf8(file.readAll()));
    }
    return m_tree->shownNodes();
}

bool SandboxProgramTest::waitForNode(const QString& name, const QString& role, std::chrono::milliseconds timeout)
{
    // Each read walks the whole tree: read it a few times a second at most.
    return waitUntil([&] {
        lastNodes = shownNodes();
        if (findNode(lastNodes, name, role) != nullptr || program.state() == QProcess::NotRunning) {
            return true;
        }
        waitUntil([] { return false; }, 300ms);
        return false;
    }, timeout) && findNode(lastNodes, name, role) != nullptr;
}

const AccessibleNode* SandboxProgramTest::node(const QString& name, const QString& role) const
{
    return findNode(lastNodes, name, role);
}

void SandboxProgramTest::click(const QString& name, const QString& role)
{
    ASSERT_TRUE(waitForNode(name, role, 30s)) << "no \"" << name.toStdString() << "\" shown:\n" << describe(lastNodes);
    const QRect box = node(name, role)->extents;
    ASSERT_FALSE(box.isEmpty()) << name.toStdString();
    clickAt(box.center());
}

void SandboxProgramTest::clickAt(QPoint point)
{
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                                        QStringLiteral("click"), QStringLiteral("1")});
    waitUntil([] { return false; }, 300ms);
}

void SandboxProgramTest::clickUntilShown(const QString& name, const QString& wanted, const QString& wantedRole)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        click(name);
        if (waitForNode(wanted, wantedRole, 15s)) {
            return;
        }
    }
    FAIL() << "\"" << name.toStdString() << "\" did not lead to \"" << wanted.toStdString() << "\":\n" << describe(lastNodes);
}

void SandboxProgramTest::tick(const QString& name)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(waitForNode(name, {}, 30s)) << "no \"" << name.toStdString() << "\" shown:\n" << describe(lastNodes);
        if (node(name)->checked) {
            return;
        }
        click(name);
        if (waitUntil([&] { return waitForNode(name, {}, 2s) && node(name)->checked; }, 10s)) {
            return;
        }
    }
    FAIL() << "\"" << name.toStdString() << "\" stays unticked:\n" << describe(lastNodes);
}

void SandboxProgramTest::type(const QString& text)
{
    runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

void SandboxProgramTest::key(const QString& keys)
{
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

QString SandboxProgramTest::sandboxLog() const
{
    QFile log(data.filePath(QStringLiteral("sandbox.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

bool SandboxProgramTest::sandboxAnswered(const QString& method, const QString& pathPart, int status) const
{
    for (const LoggedRequest& request : loggedRequests(sandboxLog())) {
        if (request.method == method && request.target.contains(pathPart) && request.status == status) {
            return true;
        }
    }
    return false;
}

int SandboxProgramTest::sandboxAnswers(const QString& method, const QString& pathPart) const
{
    int count = 0;
    for (const LoggedRequest& request : loggedRequests(sandboxLog())) {
        count += request.method == method && request.target.contains(pathPart) ? 1 : 0;
    }
    return count;
}

QString SandboxProgramTest::loggedCode(const QString& email) const
{
    const QRegularExpression line(QStringLiteral(" e-mail code for ") + QRegularExpression::escape(email)
                                  + QStringLiteral(": (\\d{6})$"),
                                  QRegularExpression::MultilineOption);
    QString code;
    for (auto match = line.globalMatch(sandboxLog()); match.hasNext();) {
        code = match.next().captured(1);
    }
    return code;
}

std::string SandboxProgramTest::programDiagnostics()
{
    programOutput += program.readAll();
    return programOutput.right(4000).toStdString() + "\nshown:\n" + describe(lastNodes);
}

double meanLightness(const QImage& image)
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

} // namespace vesk::test
