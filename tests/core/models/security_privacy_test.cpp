#include "core/json/json_writer.h"
#include "core/models/account_security_snapshot.h"
#include "core/models/privacy_change.h"
#include "core/models/privacy_settings.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::jo;

namespace {

TolvaneUser user(const char* id, const char* username)
{
    TolvaneUser::Fields f;
    f.id = QString::fromUtf8(id);
    f.username = QString::fromUtf8(username);
    return TolvaneUser(f);
}

TEST(AccountSecuritySnapshot, ReaderAndEmptySnapshot)
{
    const AccountSecuritySnapshot empty;
    EXPECT_FALSE(empty.loaded());
    EXPECT_EQ(empty.deletionGraceDays(), 30);
    EXPECT_EQ(empty.privacy(), PrivacySettings::fromJson(JsonObject()));

    const AccountSecuritySnapshot bare = AccountSecuritySnapshot::fromJson(JsonObject());
    EXPECT_TRUE(bare.loaded());
    EXPECT_EQ(bare.deletionGraceDays(), 30);
    EXPECT_FALSE(bare.deletionPending());
    EXPECT_FALSE(bare.restoreUntil());

    const AccountSecuritySnapshot full = AccountSecuritySnapshot::fromJson(jo(R"({"password_enabled":true,
        "mfa_enabled":"yes","mfa_available":1,"mfa_backup_codes_remaining":"8","recovery_email":"a@b.ru",
        "recovery_email_verified":true,"privacy":{"calls_privacy":"nobody"},
        "sessions":[{"id":1,"platform":"windows","is_current":true},{"device_label":"Телефон","is_active":"no"}],
        "blocked":{"users":[{"id":1,"username":"u"}],"vesks":[{"id":2,"title":"V"}]},
        "account_deletion":{"pending":true,"restore_until":"2024-06-01T00:00:00Z","grace_days":14}})"));
    EXPECT_TRUE(full.passwordEnabled());
    EXPECT_TRUE(full.mfaEnabled());
    EXPECT_TRUE(full.mfaAvailable());
    EXPECT_EQ(full.mfaBackupCodesRemaining(), 8);
    EXPECT_EQ(full.recoveryEmail(), QStringLiteral("a@b.ru"));
    EXPECT_EQ(full.privacy().callsPrivacy(), QStringLiteral("nobody"));
    ASSERT_EQ(full.sessions().size(), 2u);
    EXPECT_EQ(full.sessions()[0].deviceLabel(), QStringLiteral("Vesk"));
    EXPECT_TRUE(full.sessions()[0].isCurrent());
    EXPECT_TRUE(full.sessions()[0].isActive());
    EXPECT_EQ(full.sessions()[1].deviceLabel(), QStringLiteral("Телефон"));
    EXPECT_FALSE(full.sessions()[1].isActive());
    EXPECT_EQ(full.blockedUsers().size(), 1u);
    EXPECT_EQ(full.blockedVesks().size(), 1u);
    EXPECT_TRUE(full.deletionPending());
    ASSERT_TRUE(full.restoreUntil());
    EXPECT_EQ(full.deletionGraceDays(), 14);

    const AccountSecuritySnapshot notMap = AccountSecuritySnapshot::fromJson(jo(R"({"blocked":[{"users":[]}]})"));
    EXPECT_TRUE(notMap.blockedUsers().empty());
    EXPECT_TRUE(notMap.blockedVesks().empty());

    const AccountSecuritySnapshot copy = full.copyWith({.blockedUsers = std::vector<BlockedUserItem>{}});
    EXPECT_TRUE(copy.blockedUsers().empty());
    EXPECT_EQ(copy.blockedVesks().size(), 1u);
    EXPECT_EQ(copy.privacy(), full.privacy());
}

TEST(PrivacySettings, ReaderDefaultsAndProfileFlags)
{
    const PrivacySettings d = PrivacySettings::fromJson(JsonObject());
    EXPECT_FALSE(d.privateProfile());
    EXPECT_FALSE(d.profileHidden());
    EXPECT_FALSE(d.showFollowersList());
    EXPECT_EQ(d.birthdayVisibility(), QStringLiteral("nobody"));
    for (const QString& v : {d.presenceVisibility(), d.profilePhotoVisibility(), d.bioVisibility(), d.countryVisibility(),
                             d.cityVisibility(), d.messagePrivacy(), d.forwardsPrivacy(), d.voiceMessagesPrivacy(),
                             d.groupInvitePrivacy(), d.veskRoleInvitePrivacy(), d.callsPrivacy()}) {
        EXPECT_EQ(v, QStringLiteral("everyone"));
    }
    EXPECT_TRUE(d.groupInviteAllowedUsers().empty());
    EXPECT_TRUE(d.shareTypingStatus());
    EXPECT_TRUE(d.shareReadReceipts());
    EXPECT_EQ(d, PrivacySettings());

    struct Case {
        const char* json;
        bool privateProfile, hidden;
    };
    const Case cases[] = {
        {R"({"profile_visibility":"followers","is_private_profile":false})", true, false},
        {R"({"profile_visibility":"Hidden"})", false, false},
        {R"({"profile_visibility":"hidden"})", true, true},
        {R"({"is_private_profile":"yes","profile_visibility":"public"})", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const PrivacySettings s = PrivacySettings::fromJson(jo(c.json));
        EXPECT_EQ(s.privateProfile(), c.privateProfile);
        EXPECT_EQ(s.profileHidden(), c.hidden);
    }

    const PrivacySettings lists = PrivacySettings::fromJson(jo(R"({"group_invite_allowed_users":[
        {"id":1,"username":"a"},{"id":2},{"username":"c"},{"id":"x7","username":"d"}]})"));
    ASSERT_EQ(lists.groupInviteAllowedUsers().size(), 2u);
    EXPECT_EQ(lists.groupInviteAllowedUsers()[1].id(), QStringLiteral("x7"));
}

TEST(PrivacySettings, WriterKeyOrderAsBytes)
{
    const PrivacySettings s = PrivacySettings::fromJson(jo(R"({"profile_visibility":"hidden","show_followers_list":true,
        "group_invite_privacy":"selected","group_invite_allowed_users":[{"id":"12","username":"a"},
        {"id":"x7","username":"b"},{"id":" 0x10 ","username":"c"}],"share_read_receipts":false})"));
    EXPECT_EQ(writeJson(s.toJson()),
              QByteArray(R"({"is_private_profile":true,"profile_visibility":"hidden","show_followers_list":true,)"
                         R"("presence_visibility":"everyone","profile_photo_visibility":"everyone",)"
                         R"("bio_visibility":"everyone","birthday_visibility":"nobody","country_visibility":"everyone",)"
                         R"("city_visibility":"everyone","message_privacy":"everyone","forwards_privacy":"everyone",)"
                         R"("voice_messages_privacy":"everyone","group_invite_privacy":"selected",)"
                         R"("group_invite_allowed_user_ids":[12,16],"vesk_role_invite_privacy":"everyone",)"
                         R"("vesk_role_invite_allowed_user_ids":[],"calls_privacy":"everyone",)"
                         R"("share_typing_status":true,"share_read_receipts":false})"));
    EXPECT_EQ(PrivacySettings().toJson()[u"profile_visibility"], JsonValue(QStringLiteral("public")));
    EXPECT_EQ(PrivacySettings().toJson()[u"is_private_profile"], JsonValue(false));
    EXPECT_EQ(PrivacySettings().copyWith({.privateProfile = true}).toJson()[u"profile_visibility"],
              JsonValue(QStringLiteral("followers")));
}

TEST(PrivacyChange, LaidOverNewerSettingsKeepsBothEdits)
{
    const PrivacySettings before;
    const PrivacyChange change(before, before.copyWith({.callsPrivacy = QStringLiteral("nobody")}));
    EXPECT_EQ(writeJson(change.fields()), QByteArray(R"({"calls_privacy":"nobody"})"));

    const PrivacySettings newer = before.copyWith({.messagePrivacy = QStringLiteral("followers")});
    const PrivacySettings merged = change.applyTo(newer);
    EXPECT_EQ(merged.callsPrivacy(), QStringLiteral("nobody"));
    EXPECT_EQ(merged.messagePrivacy(), QStringLiteral("followers"));
}

TEST(PrivacyChange, AllowedUserListsAndIdentity)
{
    const PrivacySettings base =
        PrivacySettings().copyWith({.groupInviteAllowedUsers = std::vector<TolvaneUser>{user("5", "anna")}});

    // Same id, other user: nothing changed on the wire.
    const PrivacyChange sameId(base, base.copyWith({.groupInviteAllowedUsers = std::vector<TolvaneUser>{user("5", "boris")}}));
    EXPECT_TRUE(sameId.fields().isEmpty());
    const PrivacySettings other =
        PrivacySettings().copyWith({.groupInviteAllowedUsers = std::vector<TolvaneUser>{user("9", "vera")}});
    EXPECT_EQ(sameId.applyTo(other).groupInviteAllowedUsers(), other.groupInviteAllowedUsers());

    // An edit of the list brings its frozen list along.
    std::vector<TolvaneUser> edited = {user("5", "anna"), user("6", "gleb")};
    const PrivacyChange listEdit(base, base.copyWith({.groupInviteAllowedUsers = edited}));
    edited.clear();
    EXPECT_EQ(writeJson(listEdit.fields()), QByteArray(R"({"group_invite_allowed_user_ids":[5,6]})"));
    const PrivacySettings applied = listEdit.applyTo(other);
    ASSERT_EQ(applied.groupInviteAllowedUsers().size(), 2u);
    EXPECT_EQ(applied.groupInviteAllowedUsers()[1].username(), QStringLiteral("gleb"));
    EXPECT_TRUE(applied.veskRoleInviteAllowedUsers().empty());

    // A reordered list counts as changed.
    const PrivacySettings two = PrivacySettings().copyWith(
        {.groupInviteAllowedUsers = std::vector<TolvaneUser>{user("1", "a"), user("2", "b")}});
    const PrivacyChange reordered(two, two.copyWith({.groupInviteAllowedUsers =
                                                         std::vector<TolvaneUser>{user("2", "b"), user("1", "a")}}));
    EXPECT_TRUE(reordered.fields().contains(u"group_invite_allowed_user_ids"));

    // An unrelated change keeps the list of the settings it is applied to.
    const PrivacyChange unrelated(base, base.copyWith({.shareTypingStatus = false}));
    const PrivacySettings kept = unrelated.applyTo(other);
    EXPECT_EQ(kept.groupInviteAllowedUsers(), other.groupInviteAllowedUsers());
    EXPECT_FALSE(kept.shareTypingStatus());
}

TEST(PrivacyChange, IdenticalSettingsChangeNothingButProfileFlag)
{
    const PrivacySettings hidden = PrivacySettings().copyWith(
        {.profileHidden = true, .bioVisibility = QStringLiteral("followers"), .shareReadReceipts = false});
    const PrivacyChange none(hidden, hidden);
    EXPECT_TRUE(none.fields().isEmpty());
    const PrivacySettings back = none.applyTo(hidden);
    EXPECT_TRUE(back.privateProfile());
    EXPECT_EQ(back, hidden.copyWith({.privateProfile = true}));
    const PrivacySettings plain = PrivacySettings().copyWith({.cityVisibility = QStringLiteral("nobody")});
    EXPECT_EQ(PrivacyChange(plain, plain).applyTo(plain), plain);
}

} // namespace
