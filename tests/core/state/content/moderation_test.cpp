#include "tests/core/state/content/content_fixture.h"

#include "core/json/json_parser.h"
#include "core/state/security/moderation_rights.h"
#include "core/util/clock.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kModeratorStatus = u"/api/moderation/me/"_s;
const QString kRestriction = u"/api/comments/restriction/"_s;

JsonObject object(const QByteArray& body)
{
    return parseJson(body).toObject();
}

QByteArray iso(Instant at)
{
    return at.toIso8601Utc().toUtf8();
}

class ModerationTest : public ContentFixture {
protected:
    void SetUp() override
    {
        ContentFixture::SetUp();
        content.setModerationRights(&rights);
    }

    Instant localNow() const { return host.fakeClock.now(); }

    QByteArray restriction(Instant checkedAt, bool active, Instant expiresAt) const
    {
        return QByteArray(R"({"comment_restriction":{"checked_at":")") + iso(checkedAt) + R"(","active":)"
            + (active ? "true" : "false") + R"(,"expires_at":")" + iso(expiresAt) + R"("}})";
    }

    void grantModerator()
    {
        ASSERT_TRUE(content.applyPlatformModeratorStatus(
            object(R"({"is_moderator":true,"permissions":[" Remove ","mark_mature",""," "]})")));
    }

    ModerationRights rights{host.fakeClock};
};

constexpr qint64 kMinute = 60'000'000;

TEST_F(ModerationTest, AnOlderCheckChangesNothing)
{
    const Instant checked = localNow();
    ASSERT_TRUE(content.applyCommentRestriction(object(restriction(checked, true, checked.plusMicros(30 * kMinute)))));
    EXPECT_FALSE(content.applyCommentRestriction(object(restriction(checked.plusMicros(-kMinute), false, checked))));
    EXPECT_TRUE(rights.commentsRestricted());
    EXPECT_EQ(*content.commentRestrictionCheckedAt(), checked);

    EXPECT_TRUE(content.applyCommentRestriction(object(restriction(checked.plusMicros(kMinute), false, checked))));
    EXPECT_FALSE(rights.commentsRestricted());
    EXPECT_FALSE(content.commentRestrictionTimerArmed());
    EXPECT_FALSE(content.applyCommentRestriction(object(R"({"comment_restriction":"none"})")));
}

TEST_F(ModerationTest, TheTimerFollowsTheServerClock)
{
    // The local clock is 10 minutes behind the server.
    const Instant serverNow = localNow().plusMicros(10 * kMinute);
    ASSERT_TRUE(content.applyCommentRestriction(object(restriction(serverNow, true, serverNow.plusMicros(5 * kMinute)))));
    EXPECT_EQ(rights.serverClockOffsetMicros(), 10 * kMinute);
    ASSERT_TRUE(content.commentRestrictionTimerArmed());
    EXPECT_TRUE(rights.commentsRestricted());

    const int emits = host.emits;
    host.advanceMillis(5 * 60'000 - 1'000);
    EXPECT_EQ(host.emits, emits);
    host.advanceMillis(1'000);
    EXPECT_EQ(host.emits, emits + 1);
    EXPECT_FALSE(rights.commentsRestricted());
}

TEST_F(ModerationTest, AnEndAlreadyPastStartsNoTimer)
{
    const Instant now = localNow();
    EXPECT_TRUE(content.applyCommentRestriction(object(restriction(now, true, now.plusMicros(-kMinute)))));
    EXPECT_FALSE(content.commentRestrictionTimerArmed());
}

TEST_F(ModerationTest, PermissionsNeedAModeratorWithoutConsoleAccess)
{
    grantModerator();
    EXPECT_EQ(rights.platformModerationActions(), (QSet<QString>{u"remove"_s, u"mark_mature"_s}));
    EXPECT_FALSE(rights.platformModerationExpiresAt().has_value());
    EXPECT_FALSE(content.applyPlatformModeratorStatus(object(R"({"is_moderator":true,"permissions":["remove","mark_mature"]})")));

    EXPECT_TRUE(content.applyPlatformModeratorStatus(
        object(R"({"is_moderator":true,"admin_console_access":true,"permissions":["remove"]})")));
    EXPECT_FALSE(rights.isPlatformModerator());
    EXPECT_FALSE(content.applyPlatformModeratorStatus(object(R"({"is_moderator":"yes","permissions":["remove"]})")));
}

TEST_F(ModerationTest, AFailedStatusRefreshRemovesTheRightsAndFails)
{
    grantModerator();
    service.enqueue("GET", kModeratorStatus, ScriptedResponse::json(403, R"({"detail":"no"})"));
    TaskProbe<void> refresh(content.refreshPlatformModeratorStatus());
    ASSERT_TRUE(refresh.wait());
    EXPECT_TRUE(failsWith<TolvaneApiException>(refresh.error()));
    EXPECT_TRUE(rights.platformModerationActions().isEmpty());
}

TEST_F(ModerationTest, ConcurrentStatusRefreshesShareOneRequest)
{
    service.enqueue("GET", kModeratorStatus,
                    ScriptedResponse::held(ScriptedResponse::json(
                        200, R"({"is_moderator":true,"permissions":["remove"],"access_expires_at":"2099-01-01T00:00:00Z"})")));
    TaskProbe<void> first(content.refreshPlatformModeratorStatus());
    ASSERT_TRUE(service.waitForHeld(1));
    TaskProbe<void> second(content.refreshPlatformModeratorStatus());
    service.releaseHeld();
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(service.requestsTo(kModeratorStatus).size(), 1);
    EXPECT_TRUE(rights.isPlatformModerator());
    EXPECT_TRUE(rights.platformModerationExpiresAt().has_value());
}

TEST_F(ModerationTest, AStatusAnsweredAfterASwitchIsDropped)
{
    service.enqueue("GET", kModeratorStatus,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"is_moderator":true,"permissions":["remove"]})")));
    TaskProbe<void> refresh(content.refreshPlatformModeratorStatus());
    ASSERT_TRUE(service.waitForHeld(1));
    switchAccount();
    service.releaseHeld();
    ASSERT_TRUE(refresh.wait());
    EXPECT_TRUE(rights.platformModerationActions().isEmpty());
}

TEST_F(ModerationTest, TheRestrictionRefreshAppliesAndEmits)
{
    const Instant now = localNow();
    service.enqueue("GET", kRestriction, ScriptedResponse::json(200, restriction(now, true, now.plusMicros(kMinute))));
    const int emits = host.emits;
    ASSERT_TRUE(TaskProbe<void>(content.refreshCommentRestriction()).wait());
    EXPECT_TRUE(rights.commentsRestricted());
    EXPECT_EQ(host.emits, emits + 1);
}

TEST_F(ModerationTest, RefusedDecisionsSendNothing)
{
    struct Case {
        const char* name;
        bool moderator;
        QString targetId;
        QString reason;
        QString text;
    };
    const QString noRights = u"Недостаточно прав для этого действия."_s;
    const Case cases[] = {
        {"short reason", true, u"p1"_s, u"  123456789  "_s, u"Укажите причину модерации не короче 10 символов."_s},
        {"no rights", false, u"p1"_s, u"спам и реклама"_s, noRights},
        {"local target", true, u"local-9"_s, u"спам и реклама"_s, noRights},
        {"dot-dot target", true, u".."_s, u"спам и реклама"_s, noRights},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rights.reset();
        if (c.moderator) {
            grantModerator();
        }
        TaskProbe<bool> decision(content.platformModerateTarget(u"post"_s, c.targetId, u"remove"_s, c.reason));
        ASSERT_TRUE(decision.wait());
        EXPECT_FALSE(decision.value());
        EXPECT_EQ(host.error().value_or(QString()), c.text);
    }
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(ModerationTest, MarkingMatureWithoutContentMarksEveryCopy)
{
    grantModerator();
    const PostItem post = PostItem::fromJson(object(R"({"id":"p/1","text":"пост"})"));
    content.setVeskPosts({post});
    content.setCatalogPosts({post});
    service.enqueue("PATCH", u"/api/moderation/content/post/p/1/"_s, ScriptedResponse::json(200, R"({"ok":true})"));
    TaskProbe<bool> decision(
        content.platformModerateTarget(u" POST "_s, u" p/1 "_s, u"Mark_Mature"_s, u"откровенный контент"_s));
    ASSERT_TRUE(decision.wait());
    EXPECT_TRUE(decision.value());
    const RecordedRequest sent = service.requests().last();
    EXPECT_EQ(sent.rawPath, QByteArray("/api/moderation/content/post/p%2F1/"));
    EXPECT_EQ(object(sent.body).value(u"action"_s).toString(), u"mark_mature"_s);
    EXPECT_TRUE(content.veskPosts()[0].matureContent());
    EXPECT_TRUE(content.catalogPosts()[0].matureContent());
}

TEST_F(ModerationTest, RemovingHidesTheTargetAndVesksUseTheirOwnPath)
{
    grantModerator();
    service.enqueue("PATCH", u"/api/moderation/vesks/v1/"_s, ScriptedResponse::json(200, "{}"));
    TaskProbe<bool> decision(content.platformModerateTarget(u"vesk"_s, u"v1"_s, u"remove"_s, u"нарушение правил"_s));
    ASSERT_TRUE(decision.wait());
    EXPECT_TRUE(decision.value());
    EXPECT_TRUE(content.reportedContentHidden().value(u"vesk"_s).contains(u"v1"_s));
    EXPECT_FALSE(host.error().has_value());

    service.enqueue("PATCH", u"/api/moderation/users/u1/"_s, ScriptedResponse::json(500, R"({"detail":"boom"})"));
    TaskProbe<bool> failing(content.platformModerateTarget(u"user"_s, u"u1"_s, u"block"_s, u"нарушение правил"_s));
    ASSERT_TRUE(failing.wait());
    EXPECT_FALSE(failing.value());
    EXPECT_TRUE(host.error().has_value());
}

TEST_F(ModerationTest, RestrictingAndRevokingSendTheirBodies)
{
    const QString path = u"/api/moderation/comments/post/p 1/restrictions/"_s;
    service.on("POST", path, ScriptedResponse::json(200, "{}"));
    ASSERT_TRUE(TaskProbe<void>(content.moderateCommentRestriction(u"post"_s, u"p 1"_s, 3600, u"флуд"_s, std::nullopt)).wait());
    ASSERT_TRUE(TaskProbe<void>(content.moderateCommentRestriction(u"post"_s, u"p 1"_s, 0, u"ошибка"_s, u"r7"_s)).wait());
    const QList<RecordedRequest> sent = service.requestsTo(path);
    ASSERT_EQ(sent.size(), 2);
    const JsonObject restrict = object(sent[0].body);
    EXPECT_EQ(restrict.value(u"action"_s).toString(), u"restrict"_s);
    EXPECT_FALSE(restrict.contains(u"restriction_id"_s));
    EXPECT_EQ(restrict.value(u"duration_seconds"_s).toInt(), 3600);
    const JsonObject revoke = object(sent[1].body);
    EXPECT_EQ(revoke.value(u"action"_s).toString(), u"revoke"_s);
    EXPECT_EQ(revoke.value(u"restriction_id"_s).toString(), u"r7"_s);

    service.on("GET", path, ScriptedResponse::json(200, R"({"results":[{"id":"r7"}]})"));
    TaskProbe<JsonObject> history(content.commentRestrictionHistory(u"post"_s, u"p 1"_s, 20));
    ASSERT_TRUE(history.wait());
    EXPECT_EQ(history.value().value(u"results"_s).toArray().size(), 1);
    EXPECT_EQ(service.requestsTo(path).last().rawQuery, QByteArray("offset=20"));
    TaskProbe<JsonObject> refused(content.commentRestrictionHistory(u"post"_s, u".."_s, 0));
    ASSERT_TRUE(refused.wait());
    EXPECT_TRUE(refused.value().isEmpty());
}

} // namespace
} // namespace vesk::test
