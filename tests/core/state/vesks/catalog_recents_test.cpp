#include "core/state/vesks/catalog_recents.h"
#include "core/state/vesks/owned_vesks.h"
#include "tests/core/state/vesks/vesks_fixture.h"

namespace vesk::test {
namespace {

class CatalogRecentsTest : public VesksFixture {
protected:
    CatalogRecents recents{host, vesks};
    const QString kKey = QStringLiteral("vesk_catalog_recent_vesks_v2:id:7");

    void visit(const QString& id, const QString& visibility = {})
    {
        blockingWait(recents.rememberCatalogVeskVisit(vesk(id, visibility)));
    }
};

QStringList idsOf(const QList<VeskItem>& items)
{
    QStringList ids;
    for (const VeskItem& item : items) {
        ids.append(item.id());
    }
    return ids;
}

TEST_F(CatalogRecentsTest, VisitsMoveToTheFrontAndTheTwentyFirstDropsTheOldest)
{
    for (int i = 1; i <= 20; ++i) {
        visit(QStringLiteral("v%1").arg(i));
    }
    visit(QStringLiteral(" v5 "));
    EXPECT_EQ(recents.catalogRecentVeskIds().first(), QStringLiteral("v5"));
    EXPECT_EQ(recents.catalogRecentVeskIds().size(), 20);
    EXPECT_EQ(recents.catalogRecentVeskIds().count(QStringLiteral("v5")), 1);
    visit(QStringLiteral("v21"));
    EXPECT_EQ(recents.catalogRecentVeskIds().size(), 20);
    EXPECT_FALSE(recents.catalogRecentVeskIds().contains(QStringLiteral("v1")));
    EXPECT_FALSE(recents.catalogRecentVeskCache().contains(QStringLiteral("v1")));
    EXPECT_EQ(recents.catalogRecentVeskCache().size(), 20);
    visit(QStringLiteral("secret"), QStringLiteral("hidden"));
    visit(QStringLiteral("  "));
    EXPECT_FALSE(recents.catalogRecentVeskIds().contains(QStringLiteral("secret")));
    EXPECT_EQ(host.prefs().getStringList(kKey), std::optional<QStringList>(recents.catalogRecentVeskIds()));
    EXPECT_EQ(host.emits, 22);
}

TEST_F(CatalogRecentsTest, SignedOutVisitsAreShownButNotStored)
{
    host.signOut();
    visit(QStringLiteral("v1"));
    EXPECT_EQ(recents.catalogRecentVeskIds(), QStringList({QStringLiteral("v1")}));
    EXPECT_TRUE(host.prefs().values.isEmpty());
}

TEST_F(CatalogRecentsTest, LoadingKeepsEarlierVisitsInFrontAndDropsTheDeviceWideList)
{
    host.prefs().values.insert(QStringLiteral("vesk_catalog_recent_vesks_v1"), QStringList{QStringLiteral("old")});
    visit(QStringLiteral("new"));
    // What an earlier run stored, read after this run's first visit.
    host.prefs().values.insert(kKey, QStringList{QStringLiteral(" a "), QStringLiteral("b"), QStringLiteral(""),
                                                 QStringLiteral("a"), QStringLiteral("new")});
    blockingWait(recents.loadCatalogRecentVeskPrefs(host.preferences()));
    EXPECT_EQ(recents.catalogRecentVeskIds(), QStringList({QStringLiteral("new"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(host.prefs().values.contains(QStringLiteral("vesk_catalog_recent_vesks_v1")));
}

TEST_F(CatalogRecentsTest, RecentVesksPreferLoadedRecordsAndLeaveOutHiddenAndUnavailableOnes)
{
    visit(QStringLiteral("gone"));
    visit(QStringLiteral("hid"));
    visit(QStringLiteral("fresh"));
    visit(QStringLiteral("plain"));
    blockingWait(recents.loadCatalogRecentVeskPrefs(host.preferences()));
    vesks.vesks = {vesk(QStringLiteral("fresh"), {}, QStringLiteral("Loaded title")),
                   vesk(QStringLiteral("hid"), QStringLiteral("hidden"))};
    vesks.unavailable = {QStringLiteral("gone")};
    const QList<VeskItem> shown = recents.catalogRecentVesks();
    EXPECT_EQ(idsOf(shown), QStringList({QStringLiteral("plain"), QStringLiteral("fresh")}));
    EXPECT_EQ(shown[1].title(), QStringLiteral("Loaded title"));
    // Left out, but still in the stored list until the vesk part purges them.
    EXPECT_EQ(recents.catalogRecentVeskIds().size(), 4);
    recents.forgetVesk(QStringLiteral("gone"));
    EXPECT_EQ(recents.catalogRecentVeskIds().size(), 3);
}

TEST_F(CatalogRecentsTest, OwnedVesksByRoleOrOwnerIdAndTheRestAreTeamVesks)
{
    const auto withRole = [](const QString& id, const QString& role, const QString& owner) {
        VeskItem::Fields f;
        f.id = id;
        f.viewerRole = role;
        f.ownerId = owner;
        return VeskItem(f);
    };
    vesks.manageable = {withRole(QStringLiteral("a"), QStringLiteral(" OWNER "), {}),
                        withRole(QStringLiteral("b"), QStringLiteral("editor"), QStringLiteral(" 7 ")),
                        withRole(QStringLiteral("c"), QStringLiteral("editor"), QStringLiteral("9")),
                        withRole(QStringLiteral("d"), {}, {})};
    const OwnedVesks owned(host, vesks);
    EXPECT_EQ(idsOf(owned.ownedVesks()), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(idsOf(owned.teamVesks()), QStringList({QStringLiteral("c"), QStringLiteral("d")}));
    host.signOut();
    EXPECT_EQ(idsOf(owned.ownedVesks()), QStringList({QStringLiteral("a")}));
}

} // namespace
} // namespace vesk::test
