#include "desktop/app_info_channel.h"
#include "desktop/gnome_proxy_settings.h"
#include "engine/host_channel_names.h"
#include "engine/vesk_engine.h"
#include "tests/desktop/channel_call.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr const char* kChildVariable = "VESK_GNOME_PROXY_CHILD";

bool inProfileChild()
{
    return qEnvironmentVariable(kChildVariable) == QStringLiteral("1");
}

struct Profile {
    QByteArray keyfile;       // dconf keyfile text; empty for the schema defaults
    bool withSchemas = true;  // false: no schema can be found at all
};

// Runs the current test again in a child process whose GSettings read a
// private dconf database compiled from the profile's keyfile (dconf reads
// its profile once per process, so each profile needs its own).
void expectPassesWithProfile(const Profile& profile)
{
    const QString dconf = QStandardPaths::findExecutable(QStringLiteral("dconf"));
    ASSERT_FALSE(dconf.isEmpty()) << "dconf-cli is needed (scripts/packages.txt)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("keyfiles")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("empty")));
    QFile keyfile(dir.filePath(QStringLiteral("keyfiles/proxy")));
    ASSERT_TRUE(keyfile.open(QIODevice::WriteOnly));
    ASSERT_EQ(keyfile.write(profile.keyfile), profile.keyfile.size());
    keyfile.close();
    QProcess compile;
    compile.start(dconf, {QStringLiteral("compile"), dir.filePath(QStringLiteral("db")), dir.filePath(QStringLiteral("keyfiles"))});
    ASSERT_TRUE(compile.waitForFinished(20000));
    ASSERT_EQ(compile.exitCode(), 0) << compile.readAllStandardError().toStdString();
    QFile profileFile(dir.filePath(QStringLiteral("profile")));
    ASSERT_TRUE(profileFile.open(QIODevice::WriteOnly));
    profileFile.write("file-db:" + dir.filePath(QStringLiteral("db")).toUtf8() + "\n");
    profileFile.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("DCONF_PROFILE"), profileFile.fileName());
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
    // Nothing here may reach a real session's settings.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("empty")));
    environment.remove(QStringLiteral("GSETTINGS_SCHEMA_DIR"));
    if (!profile.withSchemas) {
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), dir.filePath(QStringLiteral("empty")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("empty")));
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromUtf8(info->test_suite_name()) + u'.'
                 + QString::fromUtf8(info->name())});
    ASSERT_TRUE(child.waitForStarted());
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        FAIL() << "the child did not finish:\n" << child.readAll().toStdString();
    }
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

#define VESK_WITH_GNOME_PROFILE(...)                          \
    do {                                                      \
        if (!inProfileChild()) {                              \
            expectPassesWithProfile(Profile{__VA_ARGS__});    \
            return;                                           \
        }                                                     \
    } while (false)

QVariantMap proxyMap(const char* proxy, const char* bypass)
{
    QVariantMap map;
    if (proxy) {
        map.insert(QStringLiteral("proxy"), QString::fromUtf8(proxy));
    }
    if (bypass) {
        map.insert(QStringLiteral("bypass"), QString::fromUtf8(bypass));
    }
    return map;
}

TEST(GnomeProxySettings, ManualHttpAndHttpsWithTheIgnoreHosts)
{
    VESK_WITH_GNOME_PROFILE(R"([system/proxy]
mode='manual'
ignore-hosts=['localhost', '127.0.0.0/8', '*.corp.example', '::1']

[system/proxy/http]
host='p.corp'
port=3128

[system/proxy/https]
host='s.corp'
port=3129

[system/proxy/socks]
host='socks.corp'
port=1080
)");
    const QVariantMap expected = proxyMap("http=p.corp:3128;https=s.corp:3129", "localhost;127.0.0.0/8;*.corp.example;::1");
    EXPECT_EQ(GnomeProxySettings::readNow(), expected);

    // What the channel answers, once the worker's read has ended.
    auto settings = std::make_shared<GnomeProxySettings>();
    settings->waitForRead();
    VeskEngine engine;
    const AppInfoChannel channel(engine.messenger(),
                                 AppInfoSources{.updateDirectory = [] { return std::optional<QString>(); },
                                                .systemProxy = [settings] { return settings->current(); }});
    const test::ChannelAnswer answer
        = test::callChannel(engine, QString(host_channels::kAppInfo), QStringLiteral("getSystemProxy"));
    ASSERT_EQ(answer.kind, test::ChannelAnswer::Kind::Success);
    EXPECT_EQ(answer.value.toMap(), expected);
}

TEST(GnomeProxySettings, OnlyManualModeCounts)
{
    VESK_WITH_GNOME_PROFILE(R"([system/proxy]
mode='auto'
autoconfig-url='http://wpad.corp/proxy.pac'
ignore-hosts=['localhost']

[system/proxy/http]
host='p.corp'
port=3128
)");
    EXPECT_EQ(GnomeProxySettings::readNow(), QVariantMap());
}

TEST(GnomeProxySettings, TheDefaultsReportNothing)
{
    VESK_WITH_GNOME_PROFILE(QByteArray());
    EXPECT_EQ(GnomeProxySettings::readNow(), QVariantMap());
}

TEST(GnomeProxySettings, AnIpv6HttpsProxyAloneWithoutIgnoreHosts)
{
    VESK_WITH_GNOME_PROFILE(R"([system/proxy]
mode='manual'
ignore-hosts=@as []

[system/proxy/https]
host='2001:db8::8'
port=8443
)");
    EXPECT_EQ(GnomeProxySettings::readNow(), proxyMap("https=[2001:db8::8]:8443", nullptr));
}

TEST(GnomeProxySettings, CredentialsAreNeverReported)
{
    VESK_WITH_GNOME_PROFILE(R"([system/proxy]
mode='manual'

[system/proxy/http]
host='p.corp'
port=3128
use-authentication=true
authentication-user='alice'
authentication-password='hunter2'
)");
    const QVariantMap map = GnomeProxySettings::readNow();
    EXPECT_EQ(map.value(QStringLiteral("proxy")), QVariant(QStringLiteral("http=p.corp:3128")));
    for (const QVariant& value : map) {
        EXPECT_FALSE(value.toString().contains(QStringLiteral("hunter2")));
        EXPECT_FALSE(value.toString().contains(QStringLiteral("alice")));
    }
}

TEST(GnomeProxySettings, WithoutTheSchemaNothingIsReportedAndNothingAborts)
{
    VESK_WITH_GNOME_PROFILE(QByteArray("[system/proxy]\nmode='manual'\n"), false);
    EXPECT_EQ(GnomeProxySettings::readNow(), QVariantMap());
    GnomeProxySettings settings;
    settings.waitForRead();
    EXPECT_EQ(settings.current(), QVariantMap());
}

TEST(GnomeProxySettings, TheMapFromValues)
{
    struct Case {
        const char* name;
        GnomeProxyValues values;
        QVariantMap expected;
    };
    const QStringList none;
    const std::vector<Case> cases{
        {"not manual", {QStringLiteral("none"), QStringLiteral("p"), 1, QStringLiteral("s"), 2, {QStringLiteral("x")}}, {}},
        {"mode compared exactly", {QStringLiteral("Manual"), QStringLiteral("p"), 1, {}, 0, none}, {}},
        {"http only", {QStringLiteral("manual"), QStringLiteral("p.corp"), 8080, {}, 0, none}, proxyMap("http=p.corp:8080", nullptr)},
        {"blanks around the host", {QStringLiteral("manual"), QStringLiteral(" p.corp "), 8080, {}, 0, none}, proxyMap("http=p.corp:8080", nullptr)},
        {"port 0 leaves the item out", {QStringLiteral("manual"), QStringLiteral("p.corp"), 0, QStringLiteral("s.corp"), 443, none}, proxyMap("https=s.corp:443", nullptr)},
        {"port above 65535", {QStringLiteral("manual"), QStringLiteral("p.corp"), 65536, {}, 0, none}, {}},
        {"a host that would break the grammar", {QStringLiteral("manual"), QStringLiteral("a;b"), 1, QStringLiteral("c=d"), 2, none}, {}},
        {"a host with a scheme", {QStringLiteral("manual"), QStringLiteral("http://p.corp"), 1, {}, 0, none}, {}},
        {"bracketed IPv6 kept", {QStringLiteral("manual"), QStringLiteral("[::5]"), 3, {}, 0, none}, proxyMap("http=[::5]:3", nullptr)},
        {"bypass without a proxy", {QStringLiteral("manual"), {}, 0, {}, 0, {QStringLiteral("a"), QStringLiteral(" "), QStringLiteral(" b ")}}, proxyMap(nullptr, "a;b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GnomeProxySettings::mapFor(c.values), c.expected);
    }
}

} // namespace
} // namespace vesk
