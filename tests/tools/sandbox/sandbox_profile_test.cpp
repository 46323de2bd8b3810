#include "core/config/sandbox_profile.h"
#include "tests/support/network_isolation.h"
#include "tools/sandbox/sandbox_service.h"

#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

// A first start leaves what the client's sandbox profile reads: the hosts,
// the key that signs the envelopes and the CA that issued the servers' leaf.
TEST(SandboxProfileTest, AFirstStartLeavesTheClientProfile)
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    QTemporaryDir data;
    sandbox::SandboxService::Options options;
    options.dataFolder = data.path();
    options.makeMedia = false;
    options.console = false;
    options.settings.appVersion = QStringLiteral("2.0.61");
    sandbox::SandboxService service(options);
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();

    const config::SandboxProfile profile = config::readSandboxProfile(data.path());
    ASSERT_TRUE(profile.error.isEmpty()) << profile.error.toStdString();
    EXPECT_EQ(profile.settings.defaultApiBaseUrl, QStringLiteral("https://vesk.sandbox.test/api"));
    EXPECT_EQ(profile.settings.mediaHost, QStringLiteral("media.tolvane.sandbox.test"));
    EXPECT_EQ(profile.pinnedRouteKeys, service.signingKey().pinnedEntry());
    const QList<QSslCertificate> ca = QSslCertificate::fromData(profile.caCertificatePem);
    ASSERT_EQ(ca.size(), 1);
    EXPECT_EQ(ca.first().subjectInfo(QSslCertificate::CommonName).value(0), QStringLiteral("Vesk Sandbox CA"));
    // Private halves stay private: nobody but the owner may read them.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const char* secret : {"ca.key", "route-key.pem", "state.json", "demo-accounts.json"}) {
        const QFileDevice::Permissions permissions = QFile::permissions(data.filePath(QString::fromLatin1(secret)));
        EXPECT_TRUE(permissions & QFileDevice::ReadOwner) << secret;
        EXPECT_FALSE(permissions & others) << secret;
    }
    EXPECT_TRUE(QFile::exists(data.filePath(QStringLiteral("hosts"))));
}

struct BrokenCase {
    const char* name;
    const char* clientJson;
};

class BrokenProfileTest : public ::testing::TestWithParam<BrokenCase> {};

// A folder that is not a usable profile trusts nothing: the settings stay empty.
TEST_P(BrokenProfileTest, NothingIsTrusted)
{
    QTemporaryDir data;
    if (GetParam().clientJson) {
        QFile file(data.filePath(QStringLiteral("client.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().clientJson);
    }
    const config::SandboxProfile profile = config::readSandboxProfile(data.path());
    EXPECT_FALSE(profile.error.isEmpty());
    EXPECT_TRUE(profile.settings.defaultApiBaseUrl.isEmpty());
    EXPECT_TRUE(profile.pinnedRouteKeys.isEmpty());
    EXPECT_TRUE(profile.caCertificatePem.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, BrokenProfileTest,
    ::testing::Values(BrokenCase{"noFile", nullptr}, BrokenCase{"notJson", "{"},
                      BrokenCase{"baseOnAnotherHost",
                                 R"({"web_domain":"a.test","maker_domain":"b.test","maker_api_host":"api.b.test",
                                     "media_host":"m.b.test","cdn_host":"c.b.test","storage_host":"s.test",
                                     "api_base_url":"https://evil.test/api","route_keys":"k:x","ca_certificate":"ca.crt"})"},
                      BrokenCase{"caOutsideTheFolder",
                                 R"({"web_domain":"a.test","maker_domain":"b.test","maker_api_host":"api.b.test",
                                     "media_host":"m.b.test","cdn_host":"c.b.test","storage_host":"s.test",
                                     "api_base_url":"https://a.test/api","route_keys":"k:x","ca_certificate":"../ca.crt"})"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesk::test
