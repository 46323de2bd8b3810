// The isolation as the kernel may refuse it and as an ordinary user gets it:
// this binary and bin/vesk-isolate re-run in a child under a seccomp filter
// that makes unshare fail, or under a fresh unprivileged uid.
#include "tests/support/network_isolation.h"
#include "tests/support/test_hosts.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iterator>

namespace vesk::test {
namespace {

enum class Child { AsIs, UnshareRefused, FreshUser };

constexpr uid_t kFreshId = 54321;

// In the forked child, before exec: only async-signal-safe calls.
void restrict(Child how)
{
    if (how == Child::UnshareRefused) {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unshare, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            ::_exit(90);
        }
    } else if (how == Child::FreshUser) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kFreshId) != 0 || ::setuid(kFreshId) != 0) {
            ::_exit(91);
        }
    }
}

struct ChildRun {
    int exitCode = -1;
    QByteArray output;
};

ChildRun runChild(const QString& program, const QStringList& arguments, Child how, const char* ci)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CI"));
    if (ci) {
        environment.insert(QStringLiteral("CI"), QString::fromLatin1(ci));
    }
    if (how == Child::FreshUser) {
        // The parent's private folders belong to another uid: the child makes its own.
        for (const char* name : {"VESK_TEST_PRIVATE_FOLDERS", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
            environment.remove(QString::fromLatin1(name));
        }
        environment.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([how] { restrict(how); });
    child.start(program, arguments);
    ChildRun run;
    if (!child.waitForFinished(120'000)) {
        child.kill();
        child.waitForFinished();
        run.output = "timed out: " + child.readAll();
        return run;
    }
    run.output = child.readAll();
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}

QString self()
{
    return QCoreApplication::applicationFilePath();
}

QString isolateProgram()
{
    return qEnvironmentVariable("VESK_BIN_DIR") + QStringLiteral("/vesk-isolate");
}

bool realRoot()
{
    // Root of the machine, not of a user namespace this run already entered.
    QFile map(QStringLiteral("/proc/self/uid_map"));
    return ::geteuid() == 0 && map.open(QIODevice::ReadOnly) && map.readAll().simplified().startsWith("0 0 ");
}

struct RefusedCase {
    const char* name;
    const char* ci;
    bool fails;
};

class IsolationRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(IsolationRefused, PeerTestsSkipOutsideCiAndFailInsideNamingThem)
{
    const RefusedCase& c = GetParam();
    const ChildRun run = runChild(self(), {QStringLiteral("--gtest_filter=IsolationTest.*")}, Child::UnshareRefused, c.ci);
    ASSERT_GE(run.exitCode, 0) << run.output.constData();
    EXPECT_EQ(run.exitCode != 0, c.fails) << run.output.constData();
    EXPECT_TRUE(run.output.contains("unshare(")) << run.output.constData();
    const bool named = run.output.contains("these tests could not isolate")
        && run.output.contains("  IsolationTest.EveryTestHostResolvesToItsOwnLoopbackAddress\n")
        && run.output.contains("  IsolationTest.EveryHostCanListenOnPort443AtOnce\n");
    EXPECT_EQ(named, c.fails) << run.output.constData();
    if (!c.fails) {
        EXPECT_TRUE(run.output.contains("needs the isolated test network")) << run.output.constData();
        EXPECT_TRUE(run.output.contains("[  SKIPPED ] 5 tests")) << run.output.constData();
    }
}

INSTANTIATE_TEST_SUITE_P(Ci, IsolationRefused,
                         ::testing::Values(RefusedCase{"NoCi", nullptr, false}, RefusedCase{"CiTrue", "true", true},
                                           RefusedCase{"CiOne", "1", true}, RefusedCase{"CiFalse", "false", false},
                                           RefusedCase{"CiEmpty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct IsolateCase {
    const char* name;
    QStringList arguments;
    Child how;
    int exitCode;
    QByteArray output; // empty: the generated hosts file
};

class VeskIsolate : public ::testing::TestWithParam<IsolateCase> {};

TEST_P(VeskIsolate, RunsTheCommandOnlyInItsOwnNamespaces)
{
    const IsolateCase& c = GetParam();
    // Where the kernel refuses this process its namespaces, it refuses the
    // program too: only the refusal and the usage need none.
    if (c.exitCode != 125 && c.exitCode != 2) {
        VESK_REQUIRE_ISOLATED_NETWORK();
    }
    if (c.how == Child::FreshUser && !realRoot()) {
        GTEST_SKIP() << "this run is itself unprivileged: every isolated test shows the case";
    }
    const ChildRun run = runChild(isolateProgram(), c.arguments, c.how, "true");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output.constData();
    if (c.output.isEmpty()) {
        EXPECT_EQ(run.output, generatedHostsFile());
    } else {
        EXPECT_TRUE(run.output.contains(c.output)) << run.output.constData();
    }
}

const QStringList kCatHosts{QStringLiteral("/bin/cat"), QStringLiteral("/etc/hosts")};
const QStringList kUpLinks{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                           QStringLiteral("ip -o link show up | cut -d: -f2; id -u")};

INSTANTIATE_TEST_SUITE_P(
    Cases, VeskIsolate,
    ::testing::Values(IsolateCase{"HostsFile", kCatHosts, Child::AsIs, 0, {}},
                      IsolateCase{"AfterDoubleDash", QStringList{QStringLiteral("--")} + kCatHosts, Child::AsIs, 0, {}},
                      IsolateCase{"OnlyLoopbackUpAsRootInside", kUpLinks, Child::AsIs, 0, " lo\n0\n"},
                      IsolateCase{"FreshUserHostsFile", kCatHosts, Child::FreshUser, 0, {}},
                      IsolateCase{"FreshUserOnlyLoopbackUp", kUpLinks, Child::FreshUser, 0, " lo\n0\n"},
                      IsolateCase{"RefusedRunsNothing", kCatHosts, Child::UnshareRefused, 125,
                                  "vesk-isolate: cannot isolate: unshare("},
                      IsolateCase{"NoCommand", {}, Child::AsIs, 2, "usage: vesk-isolate"},
                      IsolateCase{"MissingCommand", {QStringLiteral("/nonexistent/tool")}, Child::AsIs, 127,
                                  "/nonexistent/tool: No such file"}),
    [](const auto& info) { return std::string(info.param.name); });

// nginx, tinyproxy and the fake service as an ordinary user, in CI too.
TEST(IsolationForAFreshUser, PeerTestsRunThroughAUserNamespace)
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    if (!realRoot()) {
        GTEST_SKIP() << "this run is itself unprivileged: every isolated test shows the case";
    }
    const ChildRun run = runChild(self(),
                             {QStringLiteral("--gtest_filter=IsolationTest.EveryTestHost*:IsolationTest.EveryHostCanListen*:PeersTest.*")},
                             Child::FreshUser, "true");
    EXPECT_EQ(run.exitCode, 0) << run.output.constData();
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 7 tests.")) << run.output.constData();
}

} // namespace
} // namespace vesk::test
