#include "core/challenges/challenge_formatting.h"
#include "core/challenges/challenge_readers.h"
#include "core/json/json_parser.h"
#include "core/util/random_source.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>

#include <limits>

using namespace vesk;

namespace {

JsonValue js(const char* json)
{
    return parseJson(QByteArray(json));
}

TEST(ChallengeReaders, StringIntDate)
{
    EXPECT_EQ(challenges::string(js(R"("  x  ")")), QStringLiteral("x"));
    EXPECT_EQ(challenges::string(js(R"("   ")"), QStringLiteral("f")), QStringLiteral("f"));
    EXPECT_EQ(challenges::string(js("null"), QStringLiteral("f")), QStringLiteral("f"));
    EXPECT_EQ(challenges::string(js("42")), QStringLiteral("42"));
    EXPECT_EQ(challenges::string(js("1.0")), QStringLiteral("1.0"));

    const std::pair<const char*, std::optional<qint64>> ints[] = {
        {"7", 7},          {"7.9", 7},           {"-7.9", -7},        {R"(" 12 ")", 12},
        {R"("0x10")", 16}, {R"("+5")", 5},        {R"("1.5")", std::nullopt}, {"true", std::nullopt},
        {"null", std::nullopt}, {R"("")", std::nullopt}, {"1e300", std::nullopt},
        {R"("99999999999999999999")", std::nullopt},
    };
    for (const auto& [json, expected] : ints) {
        SCOPED_TRACE(json);
        EXPECT_EQ(challenges::intOrNull(js(json)), expected);
    }

    EXPECT_EQ(challenges::date(js(R"(" 2024-05-01T10:00:00Z ")"))->toIso8601Utc(),
              QStringLiteral("2024-05-01T10:00:00.000000Z"));
    EXPECT_FALSE(challenges::date(js(R"("  ")")));
    EXPECT_FALSE(challenges::date(js(R"("вчера")")));
    EXPECT_FALSE(challenges::date(js("null")));
    EXPECT_TRUE(challenges::map(js("[1]")).isEmpty());
}

TEST(ChallengeFormatting, FormatInteger)
{
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"},        {999, "999"},           {1000, "1 000"},     {2000, "2 000"},
        {100000, "100 000"}, {1234567, "1 234 567"}, {10000, "10 000"},
        {std::numeric_limits<qint64>::max(), "9 223 372 036 854 775 807"},
    };
    for (const auto& [n, text] : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(formatInteger(n), QString::fromUtf8(text));
    }
}

TEST(ChallengeFormatting, IdempotencyKeyIsAVersion4Uuid)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 64; ++i) {
        const QString key = newChallengeIdempotencyKey();
        EXPECT_EQ(key.size(), 36);
        EXPECT_TRUE(uuid.match(key).hasMatch()) << key.toStdString();
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 64);

    // All bytes 0xFF: version and variant bits still set.
    class Ones final : public RandomSource {
    public:
        quint64 nextUint64() override { return ~quint64(0); }
    } ones;
    EXPECT_EQ(newChallengeIdempotencyKey(ones), QStringLiteral("ffffffff-ffff-4fff-bfff-ffffffffffff"));
    class Zeros final : public RandomSource {
    public:
        quint64 nextUint64() override { return 0; }
    } zeros;
    EXPECT_EQ(newChallengeIdempotencyKey(zeros), QStringLiteral("00000000-0000-4000-8000-000000000000"));
}

} // namespace
