#include "core/community/vesk_community_audit_page.h"
#include "core/community/vesk_community_manifest.h"
#include "core/community/vesk_community_member_page.h"
#include "core/community/vesk_community_settings.h"
#include "core/json/json_parser.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace vesk;

namespace {

JsonObject jo(const char* json)
{
    return parseJson(QByteArray(json)).toObject();
}

JsonObject jo(const QByteArray& json)
{
    return parseJson(json).toObject();
}

QStringList channelNames(const VeskCommunityManifest& m)
{
    QStringList out;
    for (const VeskCommunityChannelItem& c : m.channels()) {
        out.append(c.name());
    }
    return out;
}

TEST(VeskCommunityManifest, ChannelsFromSectionsSortedTextBeforeVoice)
{
    const VeskCommunityManifest m = VeskCommunityManifest::fromJson(jo(R"({"vesk_id":"v1","sections":[
        {"id":"s1","channels":[{"id":"c1","name":"Голос","kind":"voice","position":0},{"id":"c2","name":"Пять","position":5}]},
        {"id":"s2","channels":[{"id":"c3","name":"Один","position":1},{"id":"c4","name":"Б","position":1},
                               {"id":"c5","name":"Лекторий","kind":"VOICE","position":0}]},
        {"channels":[{"id":"c9","name":"из секции без id"}]}]})"));
    EXPECT_EQ(channelNames(m), (QStringList{QStringLiteral("Б"), QStringLiteral("Один"), QStringLiteral("Пять"),
                                            QStringLiteral("Голос"), QStringLiteral("Лекторий")}));
    // Sections keep the service's order.
    ASSERT_EQ(m.sections().size(), 2u);
    EXPECT_EQ(m.sections()[0].channels()[0].name(), QStringLiteral("Голос"));
    EXPECT_EQ(m.veskId(), QStringLiteral("v1"));
}

TEST(VeskCommunityManifest, ChannelListChoice)
{
    const char* sections = R"("sections":[{"id":"s","channels":[{"id":"from-section","name":"S"}]}])";
    const auto names = [&](const char* channels) {
        return channelNames(VeskCommunityManifest::fromJson(
            jo(QByteArray("{") + QByteArray(channels) + QByteArray(",") + QByteArray(sections) + QByteArray("}"))));
    };
    EXPECT_EQ(names(R"("channels":[])"), QStringList{QStringLiteral("S")});
    EXPECT_EQ(names(R"("channels":"x")"), QStringList{QStringLiteral("S")});
    EXPECT_EQ(names(R"("channels":null)"), QStringList{QStringLiteral("S")});
    EXPECT_TRUE(names(R"("channels":[{"name":"без id"},{"id":"  "}])").isEmpty());
    EXPECT_EQ(names(R"("channels":[{"id":"top","name":"T"}])"), QStringList{QStringLiteral("T")});
    // Ties in all three keys keep the service's order; names compare by
    // UTF-16 units, so Latin before Cyrillic and capitals first.
    EXPECT_EQ(names(R"("channels":[{"id":"1","name":"b"},{"id":"2","name":"B"},{"id":"3","name":"я"},{"id":"4","name":"b"},{"id":"5","name":"a"}])"),
              (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b"),
                           QStringLiteral("я")}));
}

TEST(VeskCommunityManifest, RecordListLimitsCountBeforeDropping)
{
    QByteArray roles = "[";
    for (int i = 0; i < 150; ++i) {
        roles += i < 10 ? QByteArray("{\"name\":\"no id\"}") : "{\"id\":\"r" + QByteArray::number(i) + "\"}";
        roles += i < 149 ? "," : "]";
    }
    const VeskCommunityManifest m = VeskCommunityManifest::fromJson(jo("{\"roles\":" + roles + "}"));
    ASSERT_EQ(m.roles().size(), 90u);
    EXPECT_EQ(m.roles().back().id(), QStringLiteral("r99"));

    QByteArray channels = "[";
    for (int i = 0; i < 250; ++i) {
        channels += "{\"id\":\"c" + QByteArray::number(i) + "\",\"position\":" + QByteArray::number(i) + "}";
        channels += i < 249 ? "," : "]";
    }
    EXPECT_EQ(VeskCommunityManifest::fromJson(jo("{\"channels\":" + channels + "}")).channels().size(), 200u);
    // The 200 limit applies per section; the concatenation has none.
    const VeskCommunityManifest twoSections = VeskCommunityManifest::fromJson(
        jo("{\"sections\":[{\"id\":\"a\",\"channels\":" + channels + "},{\"id\":\"b\",\"channels\":" + channels + "}]}"));
    EXPECT_EQ(twoSections.channels().size(), 400u);
    // Non-map elements read as empty maps and are dropped for their empty id.
    EXPECT_EQ(VeskCommunityManifest::fromJson(jo(R"({"roles":[1,"x",{"id":"r"}]})")).roles().size(), 1u);
}

TEST(VeskCommunityManifest, PermissionsCanAndLimits)
{
    QByteArray permissions = "{";
    for (int i = 0; i < 64; ++i) {
        permissions += "\"junk" + QByteArray::number(i) + "\":true,";
    }
    permissions += "\"manage_roles\":true}";
    const VeskCommunityManifest crowded = VeskCommunityManifest::fromJson(jo("{\"permissions\":" + permissions + "}"));
    EXPECT_FALSE(crowded.can(u"manage_roles"));

    const VeskCommunityManifest m = VeskCommunityManifest::fromJson(jo(R"({"enabled":"1","unread_count":-3,
        "permissions":{"view_community":true,"send_messages":"no","anything":true},
        "limits":{"voice_members":"24","Voice_members":3,"max_roles":2000000,"a_b9":-1,
                  "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa":1,"9x":1}})"));
    EXPECT_TRUE(m.enabled());
    EXPECT_EQ(m.unreadCount(), 0);
    EXPECT_TRUE(m.can(u"view_community"));
    EXPECT_FALSE(m.can(u"send_messages"));
    EXPECT_FALSE(m.can(u"anything"));
    EXPECT_FALSE(m.can(u"manage_roles"));
    EXPECT_EQ(m.limits().size(), 3);
    EXPECT_EQ(m.limits().value(QStringLiteral("voice_members")), 24);
    EXPECT_EQ(m.limits().value(QStringLiteral("max_roles")), 1000000);
    EXPECT_EQ(m.limits().value(QStringLiteral("a_b9")), 0);

    // The first 64 limit entries only.
    QByteArray limits = "{";
    for (int i = 0; i < 64; ++i) {
        limits += "\"k" + QByteArray::number(i) + "\":1,";
    }
    limits += "\"voice_members\":8}";
    EXPECT_FALSE(VeskCommunityManifest::fromJson(jo("{\"limits\":" + limits + "}")).limits().contains(
        QStringLiteral("voice_members")));

    const VeskCommunityManifest empty = VeskCommunityManifest::empty(QStringLiteral("v9"));
    EXPECT_EQ(empty.veskId(), QStringLiteral("v9"));
    EXPECT_FALSE(empty.enabled());
    EXPECT_TRUE(empty.channels().empty());
    EXPECT_TRUE(empty.limits().isEmpty());
}

TEST(VeskCommunityRoleItem, Reader)
{
    const VeskCommunityRoleItem r = VeskCommunityRoleItem::fromJson(jo(R"({"id":"r1","name":"\u0001\u0002 ",
        "color":"0x8000FF00","permissions":{"manage_roles":"on"},"display_separately":"yes","mentionable":1,
        "self_assignable":2,"member_count":"200000000"})"));
    EXPECT_EQ(r.name(), QStringLiteral("Роль"));
    EXPECT_EQ(r.color(), 0x8000FF00u);
    EXPECT_TRUE(r.permissions().value(QStringLiteral("manage_roles")));
    EXPECT_TRUE(r.displaySeparately());
    EXPECT_TRUE(r.mentionable());
    EXPECT_FALSE(r.selfAssignable());
    EXPECT_EQ(r.memberCount(), 100000000);
    const QString seventy = QStringLiteral("Модераторы ").repeated(7);
    JsonObject j;
    j.insert(QStringLiteral("name"), seventy);
    EXPECT_EQ(VeskCommunityRoleItem::fromJson(j).name(), seventy.left(64).trimmed());
    EXPECT_EQ(VeskCommunityRoleItem::fromJson(jo(R"({"color":"#6044FF"})")).color(), 0xFF6044FFu);
}

TEST(VeskCommunityChannelItem, FieldRules)
{
    struct Case {
        const char* json;
        const char* kind;
        const char* access;
        qint64 position, slow, limit, mentions;
    };
    const Case cases[] = {
        {R"({"kind":"VOICE","access":"Private"})", "voice", "restricted", 0, 0, 0, 0},
        {R"({"kind":"stage","access":"  "})", "text", "subscribers", 0, 0, 0, 0},
        {R"({"kind":"Announcement","access":"PUBLIC","position":10.9})", "announcement", "public", 10, 0, 0, 0},
        {R"({"position":"7","slow_mode_seconds":100000,"user_limit":-5})", "text", "subscribers", 7, 86400, 0, 0},
        {R"({"position":20000,"user_limit":5000,"mention_count":0,"unread_mention_count":5})", "text", "subscribers",
         10000, 0, 1000, 0},
        {R"({"mention_count":null,"unread_mention_count":5})", "text", "subscribers", 0, 0, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const VeskCommunityChannelItem ch = VeskCommunityChannelItem::fromJson(jo(c.json));
        EXPECT_EQ(ch.kind(), QString::fromUtf8(c.kind));
        EXPECT_EQ(ch.access(), QString::fromUtf8(c.access));
        EXPECT_EQ(ch.position(), c.position);
        EXPECT_EQ(ch.slowModeSeconds(), c.slow);
        EXPECT_EQ(ch.userLimit(), c.limit);
        EXPECT_EQ(ch.mentionCount(), c.mentions);
    }
    EXPECT_TRUE(VeskCommunityChannelItem::fromJson(jo(R"({"kind":"VOICE"})")).isVoice());
    EXPECT_EQ(VeskCommunityChannelItem::fromJson(JsonObject()).name(), QStringLiteral("Канал"));
}

TEST(VeskCommunityChannelItem, VoiceAndActiveCall)
{
    struct Case {
        const char* json;
        const char* callId;
        qint64 voiceCount, callCount;
    };
    const Case cases[] = {
        {R"({"active_call":{"id":"c1"},"voice":{"active":true,"call_id":"c2"}})", "c1", 0, 0},
        {R"({"voice":{"active":true,"call_id":"c2","active_call_id":"c3"}})", "c2", 0, 0},
        {R"({"voice":{"active":true,"active_call_id":"c3"}})", "c3", 0, 0},
        {R"({"voice":{"active":false,"call_id":"c2"}})", "", 0, 0},
        {R"({"voice":{"participant_count":3,"active_call":{"participant_count":7,"id":"n"}}})", "n", 3, 7},
        {R"({"voice":{"participant_count":3},"active_call":{"participant_count":7}})", "", 3, 7},
        {R"({"voice":{"active_call":{"participant_count":5000}}})", "", 1000, 1000},
        {R"({"active_call":null,"voice":{"active_call":{"id":"nested"}}})", "nested", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const VeskCommunityChannelItem ch = VeskCommunityChannelItem::fromJson(jo(c.json));
        EXPECT_EQ(ch.activeCallId(), QString::fromUtf8(c.callId));
        EXPECT_EQ(ch.voiceState()[u"participant_count"], JsonValue(c.voiceCount));
        EXPECT_EQ(ch.voiceState().size(), 1);
        EXPECT_EQ(ch.activeCallParticipantCount(), c.callCount);
    }
}

TEST(VeskCommunitySettings, RevisionAndPolicies)
{
    const std::pair<const char*, qint64> revisions[] = {
        {R"({})", 1}, {R"({"permission_revision":0})", 1}, {R"({"permission_revision":3000000000})", 2147483647},
        {R"({"permission_revision":"12"})", 12},
    };
    for (const auto& [json, revision] : revisions) {
        SCOPED_TRACE(json);
        EXPECT_EQ(VeskCommunitySettings::fromJson(jo(json)).permissionRevision(), revision);
    }
    const VeskCommunitySettings s = VeskCommunitySettings::fromJson(jo(R"({"enabled":true,
        "visitor_permissions":{"view_channel":true},"policies":{"visitor":{"read_history":true},
        "subscriber":{"send_messages":true},"team":{"manage_messages":"yes"}},"can_edit_policies":"1"})"));
    EXPECT_TRUE(s.visitorPermissions().value(QStringLiteral("view_channel")));
    EXPECT_FALSE(s.visitorPermissions().contains(QStringLiteral("read_history")));
    EXPECT_TRUE(s.subscriberPermissions().value(QStringLiteral("send_messages")));
    EXPECT_TRUE(s.teamPermissions().value(QStringLiteral("manage_messages")));
    EXPECT_FALSE(s.canEditEnabled());
    EXPECT_TRUE(s.canEditPolicies());
}

QByteArray memberResults(int n)
{
    QByteArray out = "[";
    for (int i = 0; i < n; ++i) {
        out += "{\"user\":{\"id\":\"u" + QByteArray::number(i) + "\"}}";
        out += i + 1 < n ? "," : "]";
    }
    return out;
}

TEST(VeskCommunityMemberPage, LimitCountOffset)
{
    const auto page = [](const QByteArray& extra, int n) {
        return VeskCommunityMemberPage::fromJson(jo("{\"results\":" + memberResults(n) + extra + "}"));
    };
    EXPECT_EQ(page("", 80).members().size(), 50u);
    EXPECT_EQ(page(",\"limit\":500", 80).members().size(), 80u);
    EXPECT_EQ(page(",\"limit\":0", 80).members().size(), 1u);
    EXPECT_EQ(page("", 12).count(), 12);
    EXPECT_EQ(page(",\"count\":-4", 12).count(), 0);
    EXPECT_EQ(page(",\"count\":\"900\"", 12).count(), 900);
    EXPECT_EQ(page(",\"offset\":20000", 1).offset(), 10000);

    const VeskCommunityMemberPage dropped = VeskCommunityMemberPage::fromJson(jo(R"({"results":[{"id":"top-level"},
        {"user":{"id":"a b"}},{"user":{"id":""}},{"user":{"id":"ok","username":"anna","name":"  "},"status":"Timeout",
        "is_owner":"yes","roles":[{"id":"r1"},{"name":"no id"}]}]})"));
    ASSERT_EQ(dropped.members().size(), 1u);
    const VeskCommunityMemberItem& m = dropped.members()[0];
    EXPECT_EQ(m.userId(), QStringLiteral("ok"));
    EXPECT_EQ(m.username(), QStringLiteral("anna"));
    EXPECT_EQ(m.name(), QString());
    EXPECT_EQ(m.status(), QStringLiteral("timeout"));
    EXPECT_TRUE(m.isOwner());
    EXPECT_EQ(m.roles().size(), 1u);
    EXPECT_EQ(dropped.count(), 1);

    const std::pair<const char*, const char*> statuses[] = {
        {R"({"status":"muted"})", "banned"}, {R"({})", "active"}, {R"({"status":" "})", "active"},
        {R"({"status":"BANNED"})", "banned"},
    };
    for (const auto& [json, status] : statuses) {
        SCOPED_TRACE(json);
        EXPECT_EQ(VeskCommunityMemberItem::fromJson(jo(json)).status(), QString::fromUtf8(status));
    }
}

TEST(VeskCommunityAuditPage, EventsAndTimes)
{
    QByteArray events = "[";
    for (int i = 0; i < 250; ++i) {
        events += i == 5 ? QByteArray("{\"action\":\"x\"}") : "{\"id\":\"e" + QByteArray::number(i) + "\"}";
        events += i < 249 ? "," : "]";
    }
    const VeskCommunityAuditPage page = VeskCommunityAuditPage::fromJson(jo("{\"results\":" + events + "}"));
    ASSERT_EQ(page.events().size(), 199u);
    EXPECT_EQ(page.events().back().id(), QStringLiteral("e199"));
    EXPECT_TRUE(VeskCommunityAuditPage::fromJson(jo(R"({"results":{"id":"e"}})")).events().empty());

    const VeskCommunityAuditEventItem e = VeskCommunityAuditEventItem::fromJson(
        jo(R"({"id":"e1","created_at":"2024-05-01T10:00:00Z","actor":{"id":"u1"},"target_type":"channel",
               "target_id":5,"reason":"спам"})"));
    EXPECT_EQ(e.action(), QStringLiteral("unknown"));
    ASSERT_TRUE(e.createdAt());
    EXPECT_EQ(e.createdAt()->toIso8601Utc(), QStringLiteral("2024-05-01T10:00:00.000000Z"));
    EXPECT_EQ(e.actor()[u"id"], JsonValue(QStringLiteral("u1")));
    EXPECT_EQ(e.targetId(), QStringLiteral("5"));
    EXPECT_FALSE(VeskCommunityAuditEventItem::fromJson(jo(R"({"id":"e"})")).createdAt());
    EXPECT_FALSE(VeskCommunityAuditEventItem::fromJson(jo(R"({"created_at":" 2024-05-01T10:00:00Z"})")).createdAt());
    const VeskCommunityAuditEventItem noActor = VeskCommunityAuditEventItem::fromJson(jo(R"({"id":"e2","action":"Ban"})"));
    EXPECT_TRUE(noActor.actor().isEmpty());
    EXPECT_EQ(noActor.action(), QStringLiteral("Ban"));
}

} // namespace
