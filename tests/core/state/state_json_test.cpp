#include "core/json/json_parser.h"
#include "core/state/state_json.h"
#include "core/util/random_source.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace vesk {
namespace {

JsonValue json(const char* text)
{
    return parseJson(QByteArray(text));
}

TEST(StateJson, AsIntTable)
{
    struct Row {
        const char* value;
        qint64 expected;
    };
    const Row rows[] = {
        {"42", 42},       {"2.5", 3},        {"-2.5", -3},   {"2.4", 2},       {"\" 17 \"", 17},
        {"\"-8\"", -8},   {"\"0x1F\"", 31},  {"\"abc\"", 7}, {"true", 7},      {"null", 7},
        {"[1]", 7},       {"{\"a\":1}", 7},  {"\"\"", 7},    {"\"1.5\"", 7},   {"-0.4", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(state::asInt(json(row.value), 7), row.expected);
    }
}

TEST(StateJson, PayloadBoolTable)
{
    struct Row {
        const char* value;
        bool fallback;
        bool expected;
    };
    const Row rows[] = {
        {"true", false, true},      {"false", true, false},    {"1", false, true},        {"0.0", true, false},
        {"-3", false, true},        {"\" YES \"", false, true}, {"\"No\"", true, false},  {"\"1\"", false, true},
        {"\"0\"", true, false},     {"\"TRUE\"", false, true}, {"\"2\"", true, true},     {"\"2\"", false, false},
        {"\"on\"", false, false},   {"null", true, true},      {"[]", false, false},      {"{}", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.value) + (row.fallback ? " / true" : " / false"));
        EXPECT_EQ(state::payloadBool(json(row.value), row.fallback), row.expected);
    }
}

TEST(StateJson, MapAndListKeepOnlyObjects)
{
    EXPECT_TRUE(state::map(json("[1,2]")).isEmpty());
    EXPECT_TRUE(state::map(JsonValue()).isEmpty());
    EXPECT_EQ(state::map(json(R"({"a":1,"b":2})")).keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    const QList<JsonObject> mixed = state::list(json(R"([{"a":1}, 2, "x", null, {"b":2}, [{"c":3}]])"));
    ASSERT_EQ(mixed.size(), 2);
    EXPECT_EQ(mixed[0].value(u"a").toInt(), 1);
    EXPECT_EQ(mixed[1].value(u"b").toInt(), 2);
    EXPECT_TRUE(state::list(json(R"({"a":1})")).isEmpty());
    EXPECT_TRUE(state::list(JsonValue()).isEmpty());
}

TEST(StateJson, ResponseItemsSearchOrder)
{
    struct Row {
        const char* answer;
        QStringList keys;
        QList<qint64> ids;
    };
    const Row rows[] = {
        // An empty list does not stop the search.
        {R"({"results":[], "items":[{"id":1},{"id":2}]})", {}, {1, 2}},
        {R"({"results":[{"id":5}], "items":[{"id":1}]})", {}, {5}},
        // A list without objects does not either.
        {R"({"results":[1,2], "data":[{"id":3}]})", {}, {3}},
        // Inside a container object, the caller's keys in their order.
        {R"({"data":{"threads":[{"id":9}], "posts":[{"id":8}]}})", {QStringLiteral("posts"), QStringLiteral("threads")}, {8}},
        {R"({"items":{"threads":[]}, "data":{"threads":[{"id":4}]}})", {QStringLiteral("threads")}, {4}},
        // Containers come before the top-level keys.
        {R"({"threads":[{"id":1}], "results":{"threads":[{"id":2}]}})", {QStringLiteral("threads")}, {2}},
        {R"({"threads":[{"id":1}]})", {QStringLiteral("threads")}, {1}},
        {R"({"other":[{"id":1}]})", {QStringLiteral("threads")}, {}},
        {R"({"results":{"threads":[{"id":1}]}})", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        QList<qint64> ids;
        for (const JsonObject& item : state::responseItems(json(row.answer).toObject(), row.keys)) {
            ids.append(item.value(u"id").toInt());
        }
        EXPECT_EQ(ids, row.ids);
    }
}

TEST(StateJson, RandomUuidsAreVersionFourAndDistinct)
{
    static const QRegularExpression kShape(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    QSet<QString> seen;
    SeededRandom seeded(7);
    for (int i = 0; i < 500; ++i) {
        const QString uuid = state::randomUuidV4(i % 2 ? static_cast<RandomSource&>(seeded) : SecureRandom::secure());
        ASSERT_EQ(uuid.size(), 36);
        ASSERT_TRUE(kShape.match(uuid).hasMatch()) << uuid.toStdString();
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 500);
}

// The bytes come from the random source one at a time, and only the
// version and variant bits are changed.
class ByteSequence final : public RandomSource {
public:
    quint64 nextUint64() override { return m_next++; }

private:
    quint64 m_next = 0;
};

TEST(StateJson, RandomUuidLaysOutTheDrawnBytes)
{
    ByteSequence bytes;
    EXPECT_EQ(state::randomUuidV4(bytes), QStringLiteral("00010203-0405-4607-8809-0a0b0c0d0e0f"));
}

} // namespace
} // namespace vesk
