#include "core/community/community_readers.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace vesk;
using namespace vesk::community;

namespace {

JsonValue js(const char* json)
{
    return parseJson(QByteArray(json));
}

TEST(CommunityReaders, TextCleansCutsAndFallsBack)
{
    struct Case {
        const char* json;
        qsizetype max;
        const char* fallback;
        const char* expected;
    };
    const Case cases[] = {
        {R"("  a \u0000 b\t\tc ")", 64, "", "a b c"},
        {R"("\u0001\u007f  ")", 64, "Роль", "Роль"},
        {R"(null)", 64, "  x  ", "x"},
        {R"(null)", 64, "", ""},
        {R"(12.0)", 64, "", "12.0"},
        {R"(true)", 64, "", "true"},
        {R"([1,2])", 64, "f", "f"},
        {R"("abcdef gh")", 7, "", "abcdef"},
        {R"("a%20b")", 64, "", "a%20b"},
        {R"("\u00a0\u2003x\u3000\ufeff")", 64, "", "x"},
        {R"("\u0085x\u0085y\u0085")", 64, "", "x\u0085y"},
        {R"("\u200bx")", 64, "", "\u200bx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(communityText(js(c.json), c.max, QString::fromUtf8(c.fallback)), QString::fromUtf8(c.expected));
    }
    // The fallback is returned uncleaned when nothing is left.
    EXPECT_EQ(communityText(js(R"("  ")"), 10, QStringLiteral(" f ")), QStringLiteral(" f "));
    const QString seventy = QStringLiteral("р").repeated(70);
    EXPECT_EQ(communityText(JsonValue(seventy), 64).size(), 64);
}

TEST(CommunityReaders, IntegersBooleansAndColours)
{
    const std::pair<const char*, qint64> ints[] = {
        {"3.9", 3},      {"-3.9", -3},     {"10.9", 10},    {R"("7")", 7},     {R"(" 0x1F ")", 31},
        {R"("0X10")", 16}, {R"("12.5")", -1}, {"true", -1},    {"null", -1},      {R"("")", -1},
        {"1e30", -1},    {R"("9223372036854775808")", -1}, {R"("-9223372036854775808")", std::numeric_limits<qint64>::min()},
        {"[1]", -1},
    };
    for (const auto& [json, expected] : ints) {
        SCOPED_TRACE(json);
        EXPECT_EQ(communityInt(js(json), -1), expected);
    }

    struct BoolCase {
        const char* json;
        int expected;  // -1: the fallback
    };
    const BoolCase bools[] = {
        {R"(" YES ")", 1}, {"1", 1},       {R"("on")", 1},  {"true", 1},     {R"("no")", 0},     {"0", 0},
        {"false", 0},      {"2", -1},      {"1.0", -1},     {"0.5", -1},     {R"("maybe")", -1}, {"null", -1},
        {"{}", -1},
    };
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.json);
        if (c.expected < 0) {
            EXPECT_TRUE(communityBool(js(c.json), true));
            EXPECT_FALSE(communityBool(js(c.json), false));
        } else {
            EXPECT_EQ(communityBool(js(c.json), c.expected == 0), c.expected == 1);
        }
    }

    const std::pair<const char*, quint32> colors[] = {
        {R"("0x80FF0000")", 0x80FF0000u}, {"-1", 0xFF6044FFu}, {"4294967296", 0xFF6044FFu},
        {R"("#FF0000")", 0xFF6044FFu},    {"16777215", 0x00FFFFFFu}, {"null", 0xFF6044FFu},
        {"4294967295", 0xFFFFFFFFu},     {"0", 0u},
    };
    for (const auto& [json, expected] : colors) {
        SCOPED_TRACE(json);
        EXPECT_EQ(communityColor(js(json)), expected);
    }
}

TEST(CommunityReaders, WireIdsListsAndPermissions)
{
    EXPECT_TRUE(communityWireId(u"a.B_c:9-"));
    EXPECT_FALSE(communityWireId(u""));
    EXPECT_FALSE(communityWireId(u"a b"));
    EXPECT_FALSE(communityWireId(u"ид"));
    EXPECT_EQ(communityList(js(R"([1,"a",null,{}])")).size(), 4);
    EXPECT_TRUE(communityList(js(R"({"a":1})")).isEmpty());
    EXPECT_EQ(communityPermissionNames().size(), 22);

    const CommunityPermissionMap values = communityPermissions(js(
        R"({"view_channel":" YES ","send_messages":1,"send_media":"on","send_links":"no","add_reactions":0,
            "create_topics":2,"connect_voice":1.0,"speak_voice":"maybe","unknown":true})"));
    EXPECT_EQ(values.size(), 8);
    EXPECT_TRUE(values.value(QStringLiteral("view_channel")));
    EXPECT_TRUE(values.value(QStringLiteral("send_messages")));
    EXPECT_TRUE(values.value(QStringLiteral("send_media")));
    for (const char* denied : {"send_links", "add_reactions", "create_topics", "connect_voice", "speak_voice"}) {
        SCOPED_TRACE(denied);
        EXPECT_TRUE(values.contains(QString::fromUtf8(denied)));
        EXPECT_FALSE(values.value(QString::fromUtf8(denied)));
    }

    // The 64-entry window counts unrecognised keys too.
    JsonObject crowded;
    for (int i = 0; i < 64; ++i) {
        crowded.insert(QStringLiteral("junk_%1").arg(i), true);
    }
    crowded.insert(QStringLiteral("manage_roles"), true);
    EXPECT_TRUE(communityPermissions(JsonValue(crowded)).isEmpty());
    crowded.remove(u"junk_0");
    EXPECT_TRUE(communityPermissions(JsonValue(crowded)).value(QStringLiteral("manage_roles")));
}

TEST(CommunityReaders, NormalisedUsersAndParticipants)
{
    const JsonObject user = communityUser(js(R"({"id":" u-1 ","display_name":"  Анна\nК. ","avatar":"/a.png",
        "is_verified":"yes","extra":1})"));
    EXPECT_EQ(writeJson(user), QByteArray(R"({"id":"u-1","username":"","name":"Анна К.","avatar_url":"/a.png",)"
                                          R"("is_verified":true,"is_bot":false})"));
    EXPECT_TRUE(communityUser(js(R"({"id":"a b"})")).isEmpty());
    EXPECT_TRUE(communityUser(js(R"({"id":""})")).isEmpty());
    EXPECT_TRUE(communityUser(js(R"("u1")")).isEmpty());
    EXPECT_EQ(communityUser(js(R"({"id":7,"name":"","username":"x"})"))[u"name"], JsonValue(QString()));

    const JsonObject p = communityParticipant(
        js(R"({"profile":{"id":"7","username":"b"},"role":" Admin ","permissions":{"mute_members":"1","x":true}})"));
    EXPECT_EQ(writeJson(p), QByteArray(R"({"user":{"id":"7","username":"b","name":"b","avatar_url":"",)"
                                       R"("is_verified":false,"is_bot":false},"role":"admin",)"
                                       R"("permissions":{"mute_members":true}})"));
    // Without a nested user the entry itself is the user.
    EXPECT_EQ(communityParticipant(js(R"({"id":"9"})"))[u"role"], JsonValue(QStringLiteral("member")));
    EXPECT_TRUE(communityParticipant(js(R"({"user":{"id":"a b"}})")).isEmpty());
}

TEST(CommunityReaders, ThreadPayload)
{
    EXPECT_EQ(writeJson(communityThreadPayload(JsonValue())),
              QByteArray(R"({"member_count":0,"avatar_url":"","is_muted":false,"notification_mode":"all",)"
                         R"("last_message_preview":""})"));
    const JsonObject full = communityThreadPayload(js(R"({"participants":[{"id":"1"},{"id":"2"},{"id":"x y"},
        {"user":{"id":"3"}}],"members":[{"id":"1"}],"muted":"yes","notification_mode":"MENTIONS","preview":"Привет",
        "viewer_role":"Owner"})"));
    EXPECT_EQ(full[u"participants"].toArray().size(), 3);
    EXPECT_EQ(full[u"members"].toArray().size(), 1);
    EXPECT_EQ(full[u"member_count"], JsonValue(3));
    EXPECT_EQ(full[u"is_muted"], JsonValue(true));
    EXPECT_EQ(full[u"notification_mode"], JsonValue(QStringLiteral("mentions")));
    EXPECT_EQ(full[u"last_message_preview"], JsonValue(QStringLiteral("Привет")));
    EXPECT_EQ(writeJson(full[u"viewer"]), QByteArray(R"({"role":"Owner"})"));
    const JsonObject counted =
        communityThreadPayload(js(R"({"member_count":"5000000","notification_mode":"silent","viewer":{"role":"a"},"viewer_role":"b"})"));
    EXPECT_EQ(counted[u"member_count"], JsonValue(1000000));
    EXPECT_EQ(counted[u"notification_mode"], JsonValue(QStringLiteral("all")));
    EXPECT_EQ(writeJson(counted[u"viewer"]), QByteArray(R"({"role":"a"})"));
}

} // namespace
