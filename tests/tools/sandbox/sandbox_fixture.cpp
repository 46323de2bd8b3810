#include "tests/tools/sandbox/sandbox_fixture.h"

#include "app/root/application_root_parts.h"
#include "core/config/build_settings.h"
#include "core/state/auth/app_state_auth.h"
#include "core/util/async/blocking_wait.h"
#include "desktop/update_directory.h"
#include "tests/support/network_isolation.h"
#include "tests/support/test_hosts.h"
#include "tests/support/test_pki.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vesk_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_LegalPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_AuthPlugin)

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

// The sandbox's hosts by role, named as the test profile names them.
sandbox::SandboxHosts testProfileHosts()
{
    const config::BuildSettings s = config::testBuildSettings();
    sandbox::SandboxHosts hosts;
    hosts.webDomain = s.webDomain;
    hosts.makerDomain = s.makerDomain;
    hosts.makerApiHost = s.makerApiHost;
    hosts.mediaHost = s.mediaHost;
    hosts.cdnHost = s.cdnHost;
    hosts.storageHost = s.sharedObjectStorageHost;
    hosts.routeHostSuffixes = s.routeHostSuffixes;
    // The binding's route uses the maker's API host: it is served too.
    for (const QString& name : {s.webDomain, s.makerDomain, s.makerApiHost}) {
        if (!hosts.names().contains(name)) {
            hosts.hosts.append({name, testHostAddress(name), sandbox::HostRole::Api});
        }
    }
    hosts.hosts.append({s.mediaHost, testHostAddress(s.mediaHost), sandbox::HostRole::Media});
    hosts.hosts.append({s.cdnHost, testHostAddress(s.cdnHost), sandbox::HostRole::Cdn});
    return hosts;
}

QByteArray testRouteKey()
{
    QFile file(qEnvironmentVariable("VESK_SOURCE_DIR") + QStringLiteral("/tests/core/api/keys/route_manifest_test_key.pem"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void SandboxTest::SetUp()
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    ASSERT_TRUE(data.isValid() && userHome.isValid());
    updates = updateDirectory(userHome.path()).value_or(QString());
    ASSERT_FALSE(updates.isEmpty());
}

void SandboxTest::TearDown()
{
    stopClient();
    service.reset();
}

sandbox::SandboxService::Options SandboxTest::sandboxOptions() const
{
    sandbox::SandboxService::Options options;
    options.dataFolder = data.path();
    options.hosts = testProfileHosts();
    options.settings.appVersion = QStringLiteral("2.0.61");
    options.makeMedia = false;
    options.console = false;
    options.signingKeyPem = testRouteKey();
    const sandbox::SandboxHosts hosts = options.hosts;
    options.tlsOverride = [hosts] {
        const TlsIdentity leaf = testPki().issue(hosts.names(), hosts.addresses());
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(leaf.certificate);
        tls.setPrivateKey(leaf.key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        return tls;
    };
    options.clock = [this] { return sandboxNow; };
    return options;
}

void SandboxTest::startSandbox(sandbox::SandboxService::Options options)
{
    service = std::make_unique<sandbox::SandboxService>(std::move(options));
    ASSERT_TRUE(service->start()) << service->errorString().toStdString();
}

void SandboxTest::startClient()
{
    RootHarness::Options options;
    options.parts = applicationRootParts();
    options.beforeCreate = [this](RootHarness& harness) {
        harness.clock.setNow(Instant::fromSeconds(kStart));
        appInfo = std::make_unique<ScriptedAppInfo>(harness.messenger);
        appInfo->answerInfo(desktopInfo(updates, 161));
    };
    root = std::make_unique<RootHarness>(std::move(options));
    ASSERT_TRUE(waitUntil([this] { return !root->state().loading(); }, 15s));
}

void SandboxTest::stopClient()
{
    appInfo.reset();
    if (root) {
        EXPECT_TRUE(root->spawnErrors.isEmpty()) << root->spawnErrors.join(u'\n').toStdString();
    }
    root.reset();
}

bool SandboxTest::waitHome(RootHome wanted)
{
    const bool reached = waitUntil([&] { return home() == wanted; }, 15s);
    EXPECT_TRUE(reached) << "home is " << rootHomeName(home()).toStdString() << ", wanted "
                         << rootHomeName(wanted).toStdString();
    return reached;
}

QString SandboxTest::codeFor(const QString& email)
{
    const bool sent = blockingWait(state().auth().requestEmailCode(email));
    EXPECT_TRUE(sent) << state().authMessage().toStdString();
    return service->lastCodeFor(email);
}

EmailAuthOutcome SandboxTest::confirm(const QString& code, const QString& email, std::optional<QString> password,
                                      std::optional<QString> mfa)
{
    return blockingWait(state().auth().confirmEmailCode(code, email, std::move(password), std::move(mfa)));
}

bool SandboxTest::signInByCode(const QString& email)
{
    const QString code = codeFor(email);
    return !code.isEmpty() && confirm(code, email) == EmailAuthOutcome::signedIn;
}

const sandbox::DemoAccount& SandboxTest::demo(const QString& email) const
{
    for (const sandbox::DemoAccount& account : service->demoAccounts()) {
        if (account.email == email) {
            return account;
        }
    }
    throw std::runtime_error("no demo account " + email.toStdString());
}

int SandboxTest::notesContaining(const QString& text) const
{
    int count = 0;
    for (const QString& note : service->log().notes()) {
        count += note.contains(text) ? 1 : 0;
    }
    return count;
}

} // namespace vesk::test

namespace vesk::test {

QString SandboxTest::requestLog() const
{
    QFile log(data.filePath(QStringLiteral("sandbox.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

} // namespace vesk::test
