#include "shared/poll/poll_snapshot.h"

#include "core/json/json_parser.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk {
namespace {

JsonValue json(const char* text)
{
    return parseJson(QByteArrayView(text));
}

TEST(PollInt, NumbersByTheirIntegerPartAndTextsBySignAndDigits)
{
    struct Case {
        const char* json;
        qint64 value;
    };
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    const Case cases[] = {
        {"7", 7},
        {"-3", -3},
        {"7.9", 7},
        {"-7.9", -7},
        {"1e300", max},
        {"-1e300", min},
        {"9223372036854775807", max},
        // Above the 64-bit range the reader holds a double.
        {"18446744073709551616", max},
        {"\"42\"", 42},
        {"\"+42\"", 42},
        {"\"-42\"", -42},
        {"\"0x1F\"", 31},
        {"\"0X1f\"", 31},
        {"\"-0x10\"", -16},
        {"\"9223372036854775807\"", max},
        {"\"-9223372036854775808\"", min},
        {"\"9223372036854775808\"", 0},
        {"\"0x8000000000000000\"", 0},
        {"\"0x\"", 0},
        {"\"0xg\"", 0},
        {"\"\"", 0},
        {"\"-\"", 0},
        {"\" 5\"", 0},
        {"\"5 \"", 0},
        {"\"1.5\"", 0},
        {"\"abc\"", 0},
        {"\"٣\"", 0},
        {"true", 0},
        {"null", 0},
        {"[5]", 0},
        {"{\"id\": 5}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(pollInt(json(c.json)), c.value);
    }
    EXPECT_EQ(pollInt(JsonValue()), 0);
}

TEST(PollOptions, OnlyTheObjectsOfAnOptionsList)
{
    const JsonObject snapshot =
        json(R"({"options": [{"id": 1, "text": "А"}, 5, "x", null, [1], {"id": "2"}]})").toObject();
    const QList<JsonObject> options = pollOptions(snapshot);
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0].value(u"text").toString(), QStringLiteral("А"));
    EXPECT_EQ(options[1].value(u"id").toString(), QStringLiteral("2"));
    for (const char* other : {R"({"options": {"id": 1}})", R"({"options": "1,2"})", R"({})"}) {
        EXPECT_TRUE(pollOptions(json(other).toObject()).isEmpty()) << other;
    }
}

TEST(PollSnapshotsMatch, DeepEqualityWithNumbersByValue)
{
    struct Case {
        const char* a;
        const char* b;
        bool match;
    };
    const Case cases[] = {
        {R"({"id": 1, "total_votes": 3})", R"({"total_votes": 3.0, "id": 1})", true},
        {R"({"options": [{"id": 1, "votes": 2}]})", R"({"options": [{"votes": 2.0, "id": 1.0}]})", true},
        {R"({"id": 1})", R"({"id": 1.5})", false},
        {R"({"id": 1})", R"({"id": "1"})", false},
        {R"({"id": 1})", R"({"id": 1, "x": null})", false},
        {R"({"id": 1, "x": null})", R"({"id": 1, "y": null})", false},
        {R"({"options": [1, 2]})", R"({"options": [2, 1]})", false},
        {R"({"options": [1, 2]})", R"({"options": [1, 2, 3]})", false},
        {R"({"a": {"b": [true, "т", null]}})", R"({"a": {"b": [true, "т", null]}})", true},
        {R"({"a": {"b": [true]}})", R"({"a": {"b": [false]}})", false},
        {R"({"n": 9007199254740993})", R"({"n": 9007199254740992.0})", false},
        {R"({"n": 9223372036854775807})", R"({"n": 9223372036854775808.0})", false},
        {R"({})", R"({})", true},
        {R"([])", R"({})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(pollSnapshotsMatch(json(c.a), json(c.b)), c.match);
        EXPECT_EQ(pollSnapshotsMatch(json(c.b), json(c.a)), c.match);
    }
}

TEST(PollSnapshotsMatch, TheSameSharedObjectMatchesAtOnce)
{
    const JsonObject snapshot = json(R"({"id": "p", "options": [{"id": 1}, {"id": 2}]})").toObject();
    const JsonObject copy = snapshot; // shares the entries
    EXPECT_EQ(snapshot.begin(), copy.begin());
    EXPECT_TRUE(pollSnapshotsMatch(snapshot, copy));
    JsonObject changed = snapshot;
    changed.insert(QStringLiteral("question"), QStringLiteral("Новый?"));
    EXPECT_FALSE(pollSnapshotsMatch(snapshot, changed));
}

TEST(PollVotesText, TheWordFollowsTheLastDigitsAlsoForNegativeTotals)
{
    struct Case {
        qint64 total;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 голосов"},      {1, "1 голос"},        {2, "2 голоса"},       {4, "4 голоса"},
        {5, "5 голосов"},      {11, "11 голосов"},    {12, "12 голосов"},    {14, "14 голосов"},
        {21, "21 голос"},      {22, "22 голоса"},     {112, "112 голосов"},  {111, "111 голосов"},
        {101, "101 голос"},    {1000004, "1000004 голоса"},
        // The remainders are taken non-negative: -21 leaves 9 and 79.
        {-21, "-21 голосов"},  {-1, "-1 голосов"},    {-9, "-9 голос"},      {-18, "-18 голоса"},
        {-89, "-89 голосов"},
        {std::numeric_limits<qint64>::min(), "-9223372036854775808 голоса"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        EXPECT_EQ(pollVotesText(c.total), QString::fromUtf8(c.text));
    }
}

TEST(PollShare, ClampedToTheWholeBarAndEmptyWithoutVotes)
{
    EXPECT_DOUBLE_EQ(pollShare(3, 0), 0);
    EXPECT_DOUBLE_EQ(pollShare(3, -5), 0);
    EXPECT_DOUBLE_EQ(pollShare(1, 4), 0.25);
    EXPECT_DOUBLE_EQ(pollShare(9, 4), 1);
    EXPECT_DOUBLE_EQ(pollShare(-2, 4), 0);
}

} // namespace
} // namespace vesk
