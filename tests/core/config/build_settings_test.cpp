#include "core/config/build_settings.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace vesk::config;

namespace {

TEST(BuildSettings, TestExecutablesRunOnTheTestProfile)
{
    const BuildSettings& active = activeBuildSettings();
    EXPECT_EQ(active.webDomain, testBuildSettings().webDomain);
    for (const QString& host : active.serviceHostNames()) {
        EXPECT_TRUE(host.endsWith(QLatin1String(".vesk.test"))) << host.toStdString();
    }
}

TEST(BuildSettings, ProductionListsHaveTheirSizes)
{
    const BuildSettings production = productionBuildSettings();
    EXPECT_EQ(production.firstPartyHosts().size(), 4);
    EXPECT_EQ(production.trustedRemoteMediaHosts().size(), 15);
    EXPECT_EQ(production.mirroredMediaHosts().size(), 2);
    EXPECT_EQ(production.shortAdServiceHosts().size(), 7);
    EXPECT_EQ(production.trustedS3MediaBucketList().size(), 2);
    EXPECT_EQ(production.routeHostSuffixList().size(), 2);
    EXPECT_TRUE(production.apiBaseOverride.isEmpty());
    EXPECT_EQ(production.defaultApiBaseUrl, QStringLiteral("https://") + production.webDomain + QStringLiteral("/api"));
    EXPECT_EQ(production.defaultApiHost(), production.webDomain);
    for (const QString& host : production.serviceHostNames()) {
        EXPECT_FALSE(host.endsWith(QLatin1String(".test"))) << host.toStdString();
    }
}

// Each role has its own host in both profiles, so a rule that reads one
// role for another cannot pass unnoticed.
TEST(BuildSettings, EveryRoleHasItsOwnHostInBothProfiles)
{
    for (const BuildSettings& s : {productionBuildSettings(), testBuildSettings()}) {
        SCOPED_TRACE(s.webDomain.toStdString());
        const QStringList roles{s.webDomain, s.makerDomain, s.mediaHost, s.cdnHost, s.makerApiHost,
                                s.sharedObjectStorageHost};
        EXPECT_EQ(QSet<QString>(roles.begin(), roles.end()).size(), roles.size()) << roles.join(u' ').toStdString();
        EXPECT_EQ(s.makerApiHost, QStringLiteral("api.") + s.makerDomain);
        EXPECT_EQ(s.firstPartyHosts().size(), 4);
        EXPECT_EQ(s.shortAdServiceHosts().size(), 7);
        EXPECT_EQ(s.mirroredMediaHosts().size(), 2);
        EXPECT_EQ(s.donationAssetDomains().size(), 2);
    }
}

TEST(BuildSettings, ListTextsAreCleaned)
{
    BuildSettings s = testBuildSettings();
    s.trustedS3MediaBuckets = QStringLiteral(" Public ,,private, public");
    EXPECT_EQ(s.trustedS3MediaBucketList(), (QStringList{QStringLiteral("public"), QStringLiteral("private")}));
    s.routeHostSuffixes = QStringLiteral(" .Vesk.Test , ,x.test");
    EXPECT_EQ(s.routeHostSuffixList(), (QStringList{QStringLiteral("vesk.test"), QStringLiteral("x.test")}));
    s.webDomain = QStringLiteral("Site.Test.");
    EXPECT_EQ(s.firstPartyHosts().front(), QStringLiteral("site.test"));
    EXPECT_EQ(s.installUrl(), QStringLiteral("https://Site.Test./install"));
}

} // namespace
