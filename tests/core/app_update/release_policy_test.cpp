#include "core/app_update/app_update_progress.h"
#include "core/app_update/policy_values.h"
#include "core/app_update/release_policy.h"
#include "core/json/json_parser.h"

#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

const QString kUrl = QStringLiteral("https://web.vesk.test/download/vesk-2.1.0+170-windows-x64-setup.exe");
const QString kDigest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

AppInstallationInfo installed(qint64 build = 161, const QString& version = QStringLiteral("2.0.61+161"))
{
    AppInstallationInfo info;
    info.platform = QStringLiteral("windows");
    info.version = version;
    info.buildNumber = build;
    info.packageName = QStringLiteral("app.tolvane.windows");
    return info;
}

QString jsonText(const QString& text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

// A policy whose one channel block is patched by `channel` (a JSON text of members).
JsonObject policy(const QString& channelMembers, const QString& topMembers = {}, const QString& platformMembers = {})
{
    const QString channel = QStringLiteral(R"({"ready":true,"latest_build":170,"latest_version":"2.1.0","url":%1,)"
                                           R"("installer_sha256":%2,"installer_size_bytes":4096%3})")
                                .arg(jsonText(kUrl), jsonText(kDigest),
                                     channelMembers.isEmpty() ? QString() : QStringLiteral(",") + channelMembers);
    const QString text = QStringLiteral(R"({"channels":{"windows_installer":%1},"platforms":{"windows":{"package_name":"app.tolvane.windows"%2}}%3})")
                             .arg(channel, platformMembers.isEmpty() ? QString() : QStringLiteral(",") + platformMembers,
                                  topMembers.isEmpty() ? QString() : QStringLiteral(",") + topMembers);
    return parseJson(text.toUtf8()).toObject();
}

enum class Expect { none, optional, mandatory };

struct PolicyCase {
    const char* name;
    QString channel;
    QString top;
    QString platform;
    qint64 build = 161;
    Expect expect;
};

class PolicyTable : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(PolicyTable, DecidesTheOffer)
{
    const PolicyCase& c = GetParam();
    const std::optional<AppUpdateOffer> offer = updateFromPolicy(policy(c.channel, c.top, c.platform), installed(c.build));
    switch (c.expect) {
    case Expect::none:
        EXPECT_FALSE(offer.has_value()) << c.name;
        break;
    case Expect::optional:
        ASSERT_TRUE(offer.has_value()) << c.name;
        EXPECT_FALSE(offer->isMandatory()) << c.name;
        EXPECT_EQ(offer->message, QString::fromUtf16(kDefaultOptionalMessage));
        break;
    case Expect::mandatory:
        ASSERT_TRUE(offer.has_value()) << c.name;
        EXPECT_TRUE(offer->isMandatory()) << c.name;
        break;
    }
}

const QString kForce = QStringLiteral(R"("force_update_enabled":true)");

INSTANTIATE_TEST_SUITE_P(
    ReleasePolicy, PolicyTable,
    ::testing::Values(
        PolicyCase{"newer build, no minimum", {}, {}, {}, 161, Expect::optional},
        PolicyCase{"same build", {}, {}, {}, 170, Expect::none},
        PolicyCase{"not ready", QStringLiteral(R"("ready":"true")"), {}, {}, 161, Expect::none},
        PolicyCase{"forced below minimum build", QStringLiteral(R"("minimum_supported_build":165)"), kForce, {}, 161,
                   Expect::mandatory},
        PolicyCase{"minimum without the switch", QStringLiteral(R"("minimum_supported_build":165)"), {}, {}, 161,
                   Expect::optional},
        PolicyCase{"switch not the boolean true", QStringLiteral(R"("minimum_supported_build":165)"),
                   QStringLiteral(R"("force_update_enabled":1)"), {}, 161, Expect::optional},
        PolicyCase{"forced but at the minimum", QStringLiteral(R"("minimum_supported_build":161)"), kForce, {}, 161,
                   Expect::optional},
        PolicyCase{"release itself below the minimum", QStringLiteral(R"("minimum_supported_build":171)"), kForce, {},
                   161, Expect::optional},
        PolicyCase{"minimum build from the platform block", {}, kForce, QStringLiteral(R"("minimum_supported_build":165)"),
                   161, Expect::mandatory},
        PolicyCase{"forced below minimum version", QStringLiteral(R"("minimum_supported_version":"2.0.62")"), kForce, {},
                   161, Expect::mandatory},
        PolicyCase{"release version below the minimum version",
                   QStringLiteral(R"("minimum_supported_version":"2.2.0")"), kForce, {}, 161, Expect::optional},
        PolicyCase{"newer by version when the build is 0", QStringLiteral(R"("latest_build":0,"latest_version":"2.0.62")"),
                   {}, {}, 161, Expect::optional},
        PolicyCase{"another package", QStringLiteral(R"("package_name":"app.other")"), {}, {}, 161, Expect::none},
        PolicyCase{"upper-case digest", QStringLiteral(R"("installer_sha256":"0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF")"),
                   {}, {}, 161, Expect::optional},
        PolicyCase{"63 digits", QStringLiteral(R"("installer_sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde")"),
                   {}, {}, 161, Expect::none},
        PolicyCase{"size 0", QStringLiteral(R"("installer_size_bytes":0)"), {}, {}, 161, Expect::none},
        PolicyCase{"no digest", QStringLiteral(R"("installer_sha256":null)"), {}, {}, 161, Expect::none}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return "case" + std::to_string(info.index); });

TEST(ReleasePolicy, UpperCaseDigestIsKeptLowerCased)
{
    const std::optional<AppUpdateOffer> offer =
        updateFromPolicy(policy(QStringLiteral(R"("installer_sha256":"%1")").arg(kDigest.toUpper())), installed());
    ASSERT_TRUE(offer.has_value());
    EXPECT_EQ(offer->installerSha256, kDigest);
    EXPECT_EQ(offer->installerSizeBytes, 4096);
    EXPECT_TRUE(offer->hasVerifiedInstaller());
}

TEST(ReleasePolicy, TopLevelChannelsWithoutTheInstallerHideThePlatformChannels)
{
    const JsonObject release = parseJson(QStringLiteral(
        R"({"channels":{"ios_app_store":{"ready":true}},"platforms":{"windows":{"channels":{"windows_installer":)"
        R"({"ready":true,"latest_build":170,"url":"%1","installer_sha256":"%2","installer_size_bytes":9}}}}})")
                                             .arg(kUrl, kDigest)
                                             .toUtf8())
                                   .toObject();
    EXPECT_FALSE(updateFromPolicy(release, installed()).has_value());
    // Without the top-level table the platform's own channels count.
    const JsonObject platformOnly = parseJson(QStringLiteral(
        R"({"platforms":{"windows":{"channels":{"windows_installer":)"
        R"({"ready":true,"latest_build":170,"url":"%1","installer_sha256":"%2","installer_size_bytes":9}}}}})")
                                                  .arg(kUrl, kDigest)
                                                  .toUtf8())
                                        .toObject();
    EXPECT_TRUE(updateFromPolicy(platformOnly, installed()).has_value());
}

TEST(ReleasePolicy, MandatoryOfferCarriesThePolicyMessageAndLabels)
{
    const std::optional<AppUpdateOffer> offer = updateFromPolicy(
        policy(QStringLiteral(R"("minimum_supported_build":165)"), kForce + QStringLiteral(R"(,"message":"  Обновите  ")")),
        installed());
    ASSERT_TRUE(offer.has_value());
    EXPECT_EQ(offer->message, QStringLiteral("Обновите"));
    EXPECT_EQ(offer->promptKey(), QStringLiteral("vesk_app_update_prompt_v1_windows_windows_installer_170"));
    EXPECT_EQ(offer->currentLabel(), QStringLiteral("2.0.61+161 (161)"));
    EXPECT_EQ(offer->latestLabel(), QStringLiteral("2.1.0 (170)"));
}

struct UrlCase {
    const char* url;
    bool trusted;
};

TEST(ReleasePolicy, TrustsOnlyTheSitesInstallerUrls)
{
    const UrlCase cases[] = {
        {"https://web.vesk.test/download/vesk-2.1.0+170-windows-x64-setup.exe", true},
        {"https://www.web.vesk.test/download/vesk-2.1.0+170-windows-x64-setup.exe", true},
        {"https://WEB.vesk.test:443/download/vesk-2.1.0+170-windows-x64-setup.exe", true},
        {"https://web.vesk.test/download/vesk-2.1.0+170-windows-x64-setup.exe?x=1", false},
        {"https://web.vesk.test/download/vesk-2.1.0+170-windows-x64-setup.exe?", false},
        {"https://web.vesk.test:8443/download/vesk-2.1.0+170-windows-x64-setup.exe", false},
        {"https://user@web.vesk.test/download/vesk-2.1.0+170-windows-x64-setup.exe", false},
        {"https://user:pw@web.vesk.test/download/vesk-2.1.0+170-windows-x64-setup.exe", false},
        {"https://web.vesk.test/download/vesk-2.1.0+170-windows-x64-setup.exe#top", false},
        {"http://web.vesk.test/download/vesk-2.1.0+170-windows-x64-setup.exe", false},
        {"https://api.vesk.test/download/vesk-2.1.0+170-windows-x64-setup.exe", false},
        {"https://web.vesk.test.evil.test/download/vesk-2.1.0+170-windows-x64-setup.exe", false},
        {"https://web.vesk.test/download/vesk-2.1+170-windows-x64-setup.exe", false},
        {"https://web.vesk.test/download/vesk-2.1.0+-windows-x64-setup.exe", false},
        {"https://web.vesk.test/download/vesk-2.1.0-windows-x64-setup.exe", false},
        {"https://web.vesk.test/download/Vesk-2.1.0+170-windows-x64-setup.exe", false},
        {"https://web.vesk.test/download/sub/vesk-2.1.0+170-windows-x64-setup.exe", false},
        {"https://web.vesk.test/download/vesk-2.1.0%2B170-windows-x64-setup.exe", false},
        {"https://web.vesk.test/download/vesk-2.1.0+170-windows-x64-setup.exe.tmp", false},
        {"not a url", false},
    };
    for (const UrlCase& c : cases) {
        EXPECT_EQ(isTrustedUpdateUrl(QString::fromLatin1(c.url), AppUpdateChannel::windowsInstaller), c.trusted) << c.url;
        // An untrusted URL means no offer at all, not even an optional one.
        const bool offered = updateFromPolicy(policy(QStringLiteral(R"("url":"%1")").arg(QString::fromLatin1(c.url))),
                                              installed())
                                 .has_value();
        EXPECT_EQ(offered, c.trusted) << c.url;
    }
}

TEST(ReleasePolicy, StoreUrlIsReadOnlyWhenUrlIsAbsent)
{
    const JsonObject withStoreUrl = policy(QStringLiteral(R"("url":null,"store_url":"%1")").arg(kUrl));
    EXPECT_TRUE(updateFromPolicy(withStoreUrl, installed()).has_value());
    const JsonObject badUrlWins =
        policy(QStringLiteral(R"("url":"https://api.vesk.test/x","store_url":"%1")").arg(kUrl));
    EXPECT_FALSE(updateFromPolicy(badUrlWins, installed()).has_value());
}

struct VersionCase {
    const char* first;
    const char* second;
    int expected;
};

TEST(ReleasePolicy, ComparesReleaseVersionsByTheirNumbers)
{
    const VersionCase cases[] = {
        {"2.0.9", "2.0.10", -1},   {"2.0.10", "2.0.9", 1},       {"2.0", "2.0.0-rc1", 0},
        {"2.10", "2.9", 1},        {"2.0.61+161", "2.0.61", 0},  {"2.1", "2.1.0", 0},
        {"2.0.61+161", "2.0.62", -1}, {"v3", "2.9.9", 1},        {"", "0", 0},
        {"99999999999999999999.1", "0.1", 0},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(compareReleaseVersions(QString::fromLatin1(c.first), QString::fromLatin1(c.second)), c.expected)
            << c.first << " vs " << c.second;
    }
}

TEST(ReleasePolicy, ValueReadersAreTolerant)
{
    const JsonObject values = parseJson(R"({"i":7,"d":-7.9,"s":" 42 ","bad":"4x","b":true,"o":{"a":1},"t":"  hi "})").toObject();
    EXPECT_EQ(policy_values::integer(values.value(u"i")), 7);
    EXPECT_EQ(policy_values::integer(values.value(u"d")), -7);
    EXPECT_EQ(policy_values::integer(values.value(u"s")), 42);
    EXPECT_EQ(policy_values::integer(values.value(u"bad")), 0);
    EXPECT_EQ(policy_values::integer(values.value(u"missing")), 0);
    EXPECT_EQ(policy_values::text(values.value(u"t")), QStringLiteral("hi"));
    EXPECT_EQ(policy_values::text(values.value(u"i")), QStringLiteral("7"));
    EXPECT_EQ(policy_values::text(values.value(u"missing"), QStringLiteral("fb")), QStringLiteral("fb"));
    EXPECT_EQ(policy_values::map(values.value(u"o")).size(), 1);
    EXPECT_TRUE(policy_values::map(values.value(u"b")).isEmpty());
}

TEST(AppUpdateProgressTest, ReadsChannelAnswersAndPredicates)
{
    const AppUpdateProgress none = AppUpdateProgress::fromMap(QVariant());
    EXPECT_EQ(none.state, QStringLiteral("idle"));
    EXPECT_FALSE(none.fraction().has_value());
    const AppUpdateProgress opened = AppUpdateProgress::fromMap(QVariantMap{
        {QStringLiteral("state"), QStringLiteral(" Installer_Opened ")},
        {QStringLiteral("downloadedBytes"), QVariant::fromValue<qlonglong>(30)},
        {QStringLiteral("totalBytes"), 20}});
    EXPECT_EQ(opened.state, QStringLiteral("installer_opened"));
    EXPECT_TRUE(opened.ready());
    EXPECT_FALSE(opened.active());
    EXPECT_DOUBLE_EQ(*opened.fraction(), 1.0);
    for (const char* state : {"pending", "downloading", "validating", "installing"}) {
        EXPECT_TRUE(AppUpdateProgress::of(QString::fromLatin1(state)).active()) << state;
    }
    EXPECT_TRUE(AppUpdateProgress::failedWith(QStringLiteral("x")).failed());
}

TEST(AppInstallationInfoTest, ReadsTheDesktopProgramsAnswer)
{
    QVariantMap info{{QStringLiteral("platform"), QStringLiteral(" ")},
                     {QStringLiteral("version"), QStringLiteral("2.0.61+161")},
                     {QStringLiteral("buildNumber"), QVariant::fromValue<qlonglong>(161)},
                     {QStringLiteral("packageName"), QStringLiteral("app.tolvane.windows")},
                     {QStringLiteral("updateDirectory"), QStringLiteral(" /tmp/u ")}};
    const std::optional<AppInstallationInfo> read = AppInstallationInfo::fromInfoMap(info);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->platform, QStringLiteral("windows"));
    EXPECT_EQ(read->updateDirectory, QStringLiteral("/tmp/u"));
    EXPECT_EQ(read->updateChannel(), AppUpdateChannel::windowsInstaller);
    EXPECT_FALSE(read->storeManagesUpdates());
    info[QStringLiteral("buildNumber")] = 0;
    EXPECT_FALSE(AppInstallationInfo::fromInfoMap(info).has_value());
    info[QStringLiteral("buildNumber")] = 161;
    info[QStringLiteral("platform")] = QStringLiteral("linux");
    EXPECT_FALSE(AppInstallationInfo::fromInfoMap(info).has_value());
}

} // namespace
} // namespace vesk
