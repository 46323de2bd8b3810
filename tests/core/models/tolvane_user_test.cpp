#include "core/models/block_list_items.h"
#include "core/models/tolvane_user.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::jo;

namespace {

TEST(TolvaneUser, EmptyMapGivesNeutralUser)
{
    const TolvaneUser user = TolvaneUser::fromJson(JsonObject());
    EXPECT_TRUE(user.id().isEmpty());
    EXPECT_TRUE(user.displayName().isEmpty());
    EXPECT_TRUE(user.username().isEmpty());
    EXPECT_TRUE(user.avatarUrl().isEmpty());
    EXPECT_TRUE(user.accountStatus().isEmpty());
    EXPECT_EQ(user.followers(), 0);
    EXPECT_EQ(user.following(), 0);
    EXPECT_TRUE(user.presenceVisible());
    EXPECT_TRUE(user.isActive());
    EXPECT_FALSE(user.isCreator() || user.isVerified() || user.isOnline() || user.hasPresence()
                 || user.isDeleted() || user.isBlocked());
    EXPECT_FALSE(user.birthDate());
    EXPECT_FALSE(user.lastSeenAt());
    EXPECT_FALSE(user.canAppearInUserSearch());
    EXPECT_EQ(user, TolvaneUser());
}

TEST(TolvaneUser, NamesAreDecodedCapitalisedAndTakenFromTheFirstPresentKey)
{
    EXPECT_EQ(TolvaneUser::fromJson(jo(R"({"display_name":"%D0%B8%D0%B2%D0%B0%D0%BD"})")).displayName(),
              QStringLiteral("Иван"));
    EXPECT_EQ(TolvaneUser::fromJson(jo(R"({"display_name":"","name":"Anna"})")).displayName(), QString());
    EXPECT_EQ(TolvaneUser::fromJson(jo(R"({"display_name":null,"username":" bob "})")).displayName(),
              QStringLiteral("Bob"));
    EXPECT_EQ(TolvaneUser::fromJson(jo(R"({"avatar":{"url":"/media/a.png"}})")).avatarUrl(),
              QStringLiteral("https://web.vesk.test/api/media/a.png"));
    EXPECT_EQ(TolvaneUser::fromJson(jo(R"({"id":17})")).id(), QStringLiteral("17"));
}

struct CountCase {
    const char* json;
    qint64 followers;
};

TEST(TolvaneUser, CountersTable)
{
    const CountCase cases[] = {
        {R"({"followers_count":12.6})", 13},
        {R"({"followers_count":"12"})", 12},
        {R"({"followers":5})", 5},
        {R"({"followers_count":null,"followers":5})", 5},
        {R"({"followers_count":"x","followers":5})", 0},
    };
    for (const CountCase& c : cases) {
        EXPECT_EQ(TolvaneUser::fromJson(jo(c.json)).followers(), c.followers) << c.json;
    }
}

TEST(TolvaneUser, PresenceComesFromTheNestedMapFirst)
{
    const TolvaneUser online = TolvaneUser::fromJson(jo(R"({"presence":{"is_online":true},"is_online":false})"));
    EXPECT_TRUE(online.isOnline());
    EXPECT_TRUE(online.hasPresence());
    const TolvaneUser hidden = TolvaneUser::fromJson(jo(R"({"presence":{"x":1},"presence_visible":"no"})"));
    EXPECT_FALSE(hidden.presenceVisible());
    const TolvaneUser nullSeen = TolvaneUser::fromJson(jo(R"({"last_seen_at":null})"));
    EXPECT_TRUE(nullSeen.hasPresence());
    EXPECT_FALSE(nullSeen.lastSeenAt());
    const TolvaneUser seen = TolvaneUser::fromJson(
        jo(R"({"presence":{"last_seen_at":"2024-05-01T10:00:00Z"},"last_seen_at":"2020-01-01T00:00:00Z"})"));
    EXPECT_EQ(seen.lastSeenAt(), Instant::parseIso8601(u"2024-05-01T10:00:00Z"));
    EXPECT_FALSE(TolvaneUser::fromJson(jo(R"({"presence":"online"})")).hasPresence());
}

struct FlagCase {
    const char* json;
    bool creator;
    bool deleted;
    bool searchable;
    const char16_t* status;
};

TEST(TolvaneUser, CreatorDeletedAndSearchTable)
{
    const FlagCase cases[] = {
        {R"({"username":"a","creator":false})", true, false, true, u""},
        {R"({"username":"a","is_creator":"true"})", false, false, true, u""},
        {R"({"username":"a","is_creator":1})", false, false, true, u""},
        {R"({"username":"a","is_super_creator":true})", true, false, true, u""},
        {R"({"username":"a","creator_status":{}})", true, false, true, u""},
        {R"({"username":"a","status":"Removed"})", false, true, false, u"removed"},
        {R"({"username":"a","status":"Suspended"})", false, false, false, u"suspended"},
        {R"({"username":"a","deleted_at":false})", false, true, false, u""},
        {R"({"username":"a","account_status":"active","status":"deleted"})", false, false, true, u"active"},
        {R"({"username":"a","status":" Deleted"})", false, false, false, u" deleted"},
        {R"({"username":"a","deleted":"yes"})", false, true, false, u""},
        {R"({"username":"a","active":0})", false, false, false, u""},
        {R"({"username":"a","is_profile_suspended":true})", false, false, false, u""},
        {R"({"username":"  "})", false, false, false, u""},
    };
    for (const FlagCase& c : cases) {
        const TolvaneUser user = TolvaneUser::fromJson(jo(c.json));
        EXPECT_EQ(user.isCreator(), c.creator) << c.json;
        EXPECT_EQ(user.isDeleted(), c.deleted) << c.json;
        EXPECT_EQ(user.canAppearInUserSearch(), c.searchable) << c.json;
        EXPECT_EQ(user.accountStatus(), QString::fromUtf16(c.status)) << c.json;
    }
}

TEST(BlockListItems, FallbackNamesAndCloseFriendUser)
{
    EXPECT_EQ(BlockedUserItem::fromJson(JsonObject()).displayName(), QStringLiteral("Vesk"));
    EXPECT_EQ(BlockedUserItem::fromJson(jo(R"({"id":3,"username":"u"})")).displayName(), QStringLiteral("u"));
    EXPECT_EQ(BlockedUserItem::fromJson(jo(R"({"id":3})")).id(), QStringLiteral("3"));
    EXPECT_TRUE(BlockedUserItem::fromJson(JsonObject()).id().isEmpty());
    const BlockedVeskItem vesk = BlockedVeskItem::fromJson(jo(R"({"username":"slug"})"));
    EXPECT_EQ(vesk.title(), QStringLiteral("Vesk"));
    EXPECT_EQ(vesk.slug(), QStringLiteral("slug"));

    const CloseFriendInfo friendInfo = CloseFriendInfo::fromJson(jo(R"({"id":"17","username":"kat","avatar_url":"/media/k.png"})"));
    const TolvaneUser user = friendInfo.user();
    EXPECT_EQ(user.id(), QStringLiteral("close-friend-17"));
    EXPECT_EQ(user.displayName(), QStringLiteral("kat"));
    EXPECT_EQ(user.username(), QStringLiteral("kat"));
    EXPECT_EQ(user.avatarUrl(), QStringLiteral("https://web.vesk.test/api/media/k.png"));
    EXPECT_TRUE(user.presenceVisible() && user.isActive());
    EXPECT_FALSE(user.isCreator() || user.hasPresence() || user.isDeleted() || user.isBlocked());
    EXPECT_EQ(CloseFriendInfo::fromJson(jo(R"({"id":"abc"})")).user().id(), QStringLiteral("close-friend-0"));
}

} // namespace
