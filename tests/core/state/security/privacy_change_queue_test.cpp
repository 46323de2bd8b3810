#include "core/json/json_writer.h"
#include "core/state/security/same_privacy_settings.h"
#include "tests/core/state/security/security_service_fixture.h"
#include "tests/support/wait_until.h"

namespace vesk {
namespace {

using namespace Qt::StringLiterals;
using test::ScriptedResponse;

const QString kSecurity = u"/auth/security/"_s;

QByteArray snapshotWith(const PrivacySettings& privacy)
{
    return writeJson(JsonObject{{u"privacy"_s, privacy.toJson()}});
}

TolvaneUser userWithId(const QString& id)
{
    TolvaneUser::Fields fields;
    fields.id = id;
    return TolvaneUser(fields);
}

class PrivacyChangeQueueTest : public test::SecurityServiceTest {
protected:
    [[nodiscard]] const PrivacySettings& shown() const { return security->securitySnapshot().privacy(); }
    [[nodiscard]] QList<test::RecordedRequest> patches() const { return requestsTo(u"PATCH"_s, kSecurity); }
};

TEST_F(PrivacyChangeQueueTest, TwoQuickEditsGoOutOneAfterTheOtherAgainstTheConfirmedState)
{
    const PrivacySettings first = shown().copyWith({.messagePrivacy = u"followers"_s});
    // The service confirms the first edit with a value of its own for calls.
    const PrivacySettings confirmedFirst = first.copyWith({.callsPrivacy = u"nobody"_s});
    service.enqueue("PATCH", u"/api"_s + kSecurity,
                    ScriptedResponse::held(ScriptedResponse::json(200, snapshotWith(confirmedFirst))));
    QCoro::Task<bool> one = security->privacy().updatePrivacy(first);
    EXPECT_EQ(host->message, u"Сохраняем приватность..."_s);
    ASSERT_TRUE(service.waitForHeld(1));

    const PrivacySettings second = shown().copyWith({.bioVisibility = u"nobody"_s});
    const PrivacySettings confirmedSecond = confirmedFirst.copyWith({.bioVisibility = u"nobody"_s});
    service.enqueue("PATCH", u"/api"_s + kSecurity, ScriptedResponse::json(200, snapshotWith(confirmedSecond)));
    QCoro::Task<bool> two = security->privacy().updatePrivacy(second);
    // Both edits show at once; only one PATCH is on its way.
    EXPECT_EQ(shown().messagePrivacy(), u"followers"_s);
    EXPECT_EQ(shown().bioVisibility(), u"nobody"_s);
    EXPECT_EQ(patches().size(), 1);
    EXPECT_EQ(security->privacy().pendingCount(), 2u);

    service.releaseHeld();
    EXPECT_TRUE(blockingWait(std::move(one)));
    EXPECT_TRUE(blockingWait(std::move(two)));
    ASSERT_EQ(patches().size(), 2);
    const JsonObject firstBody = bodyOf(patches()[0]);
    const JsonObject secondBody = bodyOf(patches()[1]);
    EXPECT_EQ(firstBody.value(u"message_privacy").toString(), u"followers"_s);
    EXPECT_EQ(firstBody.value(u"calls_privacy").toString(), u"everyone"_s);
    // The second is the first's confirmed settings with its own change.
    EXPECT_EQ(secondBody.value(u"calls_privacy").toString(), u"nobody"_s);
    EXPECT_EQ(secondBody.value(u"bio_visibility").toString(), u"nobody"_s);
    EXPECT_EQ(secondBody.value(u"message_privacy").toString(), u"followers"_s);
    EXPECT_EQ(shown(), confirmedSecond);
    EXPECT_EQ(host->message, u"Приватность обновлена."_s);
    EXPECT_EQ(host->error(), std::nullopt);
}

TEST_F(PrivacyChangeQueueTest, WhichKeysAreSent)
{
    service.on("PATCH", u"/api"_s + kSecurity, [](const test::RecordedRequest& request) {
        // Echo what was asked for, as the service stores it.
        return ScriptedResponse::json(
            200, writeJson(JsonObject{{u"privacy"_s, parseJson(request.body).toObject()}}));
    });
    QStringList everyKey = PrivacySettings().toJson().keys();
    everyKey.removeAll(u"is_private_profile"_s);
    everyKey.removeAll(u"profile_visibility"_s);
    everyKey.removeAll(u"show_followers_list"_s);

    EXPECT_TRUE(blockingWait(security->privacy().updatePrivacy(shown().copyWith({.messagePrivacy = u"nobody"_s}))));
    EXPECT_EQ(bodyOf(patches()[0]).keys(), everyKey);

    EXPECT_TRUE(blockingWait(security->privacy().updatePrivacy(shown().copyWith({.privateProfile = true}))));
    const JsonObject toFollowers = bodyOf(patches()[1]);
    EXPECT_EQ(toFollowers.value(u"profile_visibility").toString(), u"followers"_s);
    EXPECT_FALSE(toFollowers.contains(u"accept_public_data_consent"));
    EXPECT_FALSE(toFollowers.contains(u"show_followers_list"));

    const JsonObject versions{{u"privacy-policy"_s, u"3"_s}};
    EXPECT_TRUE(blockingWait(security->privacy().updatePrivacy(shown().copyWith({.privateProfile = false}), versions)));
    const JsonObject toPublic = bodyOf(patches()[2]);
    EXPECT_EQ(toPublic.value(u"profile_visibility").toString(), u"public"_s);
    EXPECT_EQ(toPublic.value(u"accept_public_data_consent"), JsonValue(true));
    EXPECT_EQ(toPublic.value(u"legal_document_versions").toObject(), versions);
    EXPECT_EQ(toPublic.value(u"legal_source").toString(), u"app"_s);

    EXPECT_TRUE(blockingWait(security->privacy().updatePrivacy(shown().copyWith({.showFollowersList = true}))));
    EXPECT_TRUE(bodyOf(patches()[3]).contains(u"show_followers_list"));
    EXPECT_FALSE(bodyOf(patches()[3]).contains(u"profile_visibility"));
}

TEST_F(PrivacyChangeQueueTest, ALostAnswerIsSettledByTheServicesSettings)
{
    const PrivacySettings edited = shown().copyWith({.callsPrivacy = u"followers"_s});
    service.enqueue("PATCH", u"/api"_s + kSecurity, ScriptedResponse::cutMidBody(snapshotWith(edited), 3));
    service.enqueue("GET", u"/api"_s + kSecurity, ScriptedResponse::json(200, snapshotWith(edited)));
    EXPECT_TRUE(blockingWait(security->privacy().updatePrivacy(edited)));
    EXPECT_EQ(host->message, u"Приватность обновлена."_s);
    EXPECT_EQ(host->error(), std::nullopt);

    // The same read showing other settings: false, the service's settings
    // with the waiting edit laid over them, and the mapped error.
    const PrivacySettings service_ = shown().copyWith({.presenceVisibility = u"nobody"_s});
    service.enqueue("PATCH", u"/api"_s + kSecurity,
                    ScriptedResponse::held(ScriptedResponse::json(400, R"({"error":"too_many_requests"})")));
    service.enqueue("GET", u"/api"_s + kSecurity, ScriptedResponse::json(200, snapshotWith(service_)));
    service.enqueue("PATCH", u"/api"_s + kSecurity,
                    ScriptedResponse::held(ScriptedResponse::json(200, snapshotWith(service_))));
    QCoro::Task<bool> failed = security->privacy().updatePrivacy(shown().copyWith({.birthdayVisibility = u"everyone"_s}));
    ASSERT_TRUE(service.waitForHeld(1));
    QCoro::Task<bool> waiting = security->privacy().updatePrivacy(shown().copyWith({.cityVisibility = u"nobody"_s}));
    service.releaseHeld();
    EXPECT_FALSE(blockingWait(std::move(failed)));
    EXPECT_EQ(shown().presenceVisibility(), u"nobody"_s);
    EXPECT_EQ(shown().birthdayVisibility(), u"nobody"_s);
    EXPECT_EQ(shown().cityVisibility(), u"nobody"_s);
    EXPECT_EQ(host->message, u"Сохраняем приватность..."_s);
    ASSERT_TRUE(test::waitUntil([this] { return service.holdsReached() >= 2 && service.heldCount() == 1; }));
    service.releaseHeld();
    // The waiting edit went out against the service's settings; an answered
    // PATCH counts as saved, and what it confirmed is shown.
    EXPECT_TRUE(blockingWait(std::move(waiting)));
    EXPECT_EQ(shown(), service_);
    EXPECT_EQ(bodyOf(patches()[2]).value(u"presence_visibility").toString(), u"nobody"_s);
    EXPECT_EQ(bodyOf(patches()[2]).value(u"birthday_visibility").toString(), u"nobody"_s);

    // Both the PATCH and the read fail: the confirmed state, the raw error kept.
    service.enqueue("PATCH", u"/api"_s + kSecurity, ScriptedResponse::json(400, R"({"error":"weak_password"})"));
    service.setFallback(ScriptedResponse::json(400, R"({"error":"nope"})"));
    const PrivacySettings before = shown();
    EXPECT_FALSE(blockingWait(security->privacy().updatePrivacy(shown().copyWith({.forwardsPrivacy = u"nobody"_s}))));
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(host->message, u"Пароль слишком простой. Используйте длинную уникальную фразу."_s);
    EXPECT_EQ(host->error(), u"TolvaneApiException(400): weak_password"_s);
}

TEST_F(PrivacyChangeQueueTest, SigningOutCancelsEveryWaitingEdit)
{
    service.enqueue("PATCH", u"/api"_s + kSecurity,
                    ScriptedResponse::held(ScriptedResponse::json(200, snapshotWith(PrivacySettings()))));
    QCoro::Task<bool> one = security->privacy().updatePrivacy(shown().copyWith({.messagePrivacy = u"nobody"_s}));
    QCoro::Task<bool> two = security->privacy().updatePrivacy(shown().copyWith({.callsPrivacy = u"nobody"_s}));
    ASSERT_TRUE(service.waitForHeld(1));
    host->sessionToken.reset();
    security->resetForAccount();
    EXPECT_FALSE(blockingWait(std::move(one)));
    EXPECT_FALSE(blockingWait(std::move(two)));
    EXPECT_EQ(security->securitySnapshot(), AccountSecuritySnapshot());
    const int emits = host->emits;
    service.releaseHeld();
    ASSERT_TRUE(test::waitUntil([this] { return service.heldCount() == 0; }));
    // The late answer changes nothing and the next account starts empty.
    QCoreApplication::processEvents();
    EXPECT_EQ(security->securitySnapshot(), AccountSecuritySnapshot());
    EXPECT_EQ(host->emits, emits);
    EXPECT_EQ(patches().size(), 1);
    EXPECT_EQ(security->privacy().pendingCount(), 0u);
}

TEST(SamePrivacySettings, AllowedUsersAreSetsOfTrimmedIds)
{
    const PrivacySettings base;
    const PrivacySettings a = base.copyWith({.groupInviteAllowedUsers = std::vector{userWithId(u"1"_s), userWithId(u" 2"_s)}});
    const PrivacySettings b = base.copyWith(
        {.groupInviteAllowedUsers = std::vector{userWithId(u"2"_s), userWithId(u"1"_s), userWithId(u"1"_s), userWithId(u""_s)}});
    EXPECT_TRUE(samePrivacySettings(a, b));
    EXPECT_FALSE(samePrivacySettings(a, base));
    EXPECT_FALSE(samePrivacySettings(a, a.copyWith({.veskRoleInviteAllowedUsers = std::vector{userWithId(u"1"_s)}})));
    // Hidden counts as its own mode whatever the private flag says.
    EXPECT_TRUE(samePrivacySettings(base.copyWith({.profileHidden = true}),
                                    base.copyWith({.privateProfile = true, .profileHidden = true})));
    EXPECT_FALSE(samePrivacySettings(base.copyWith({.privateProfile = true}), base.copyWith({.profileHidden = true})));
    EXPECT_FALSE(samePrivacySettings(base, base.copyWith({.shareReadReceipts = false})));
    EXPECT_FALSE(samePrivacySettings(base, base.copyWith({.countryVisibility = u"nobody"_s})));
}

} // namespace
} // namespace vesk
