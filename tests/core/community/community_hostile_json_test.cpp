#include "core/community/vesk_community_audit_page.h"
#include "core/community/vesk_community_manifest.h"
#include "core/community/vesk_community_member_page.h"
#include "core/community/vesk_community_settings.h"

#include "tests/core/hostile_json.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

void exercise(const JsonObject& j)
{
    const VeskCommunityManifest manifest = VeskCommunityManifest::fromJson(j);
    EXPECT_LE(manifest.roles().size(), 100u);
    EXPECT_LE(manifest.limits().size(), 64);
    for (const QString& name : community::communityPermissionNames()) {
        static_cast<void>(manifest.can(name));
    }
    for (const VeskCommunityChannelItem& c : manifest.channels()) {
        EXPECT_FALSE(c.id().isEmpty());
        EXPECT_LE(c.name().size(), 64);
    }
    static_cast<void>(VeskCommunitySettings::fromJson(j));
    const VeskCommunityMemberPage members = VeskCommunityMemberPage::fromJson(j);
    EXPECT_LE(members.members().size(), 200u);
    for (const VeskCommunityMemberItem& m : members.members()) {
        static_cast<void>(m.name());
    }
    EXPECT_LE(VeskCommunityAuditPage::fromJson(j).events().size(), 200u);
    static_cast<void>(VeskCommunityChannelItem::fromJson(j));
}

TEST(CommunityHostileJson, RandomObjectsNeverThrow)
{
    test::HostileJson random(1117);
    for (int i = 0; i < 3000; ++i) {
        const JsonObject j = random.object();
        ASSERT_NO_THROW(exercise(j)) << i;
        JsonObject wrapped = j;
        const JsonArray rows{JsonValue(j), JsonValue(j), JsonValue(1)};
        for (QStringView key : {u"channels", u"sections", u"roles", u"results", u"participants", u"members"}) {
            wrapped.insert(key.toString(), rows);
        }
        wrapped.insert(QStringLiteral("thread"), wrapped);
        wrapped.insert(QStringLiteral("voice"), j);
        ASSERT_NO_THROW(exercise(wrapped)) << i;
    }
}

} // namespace
