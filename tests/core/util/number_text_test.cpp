#include "core/util/number_text.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk {
namespace {

constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();
constexpr qint64 kInt64Min = std::numeric_limits<qint64>::min();

TEST(NumberText, IntegersWithinSixtyFourBits)
{
    struct Case {
        QStringView text;
        std::optional<qint64> value;
    };
    const Case cases[] = {
        {u"0", 0},
        {u"+42", 42},
        {u"-42", -42},
        {u"0x1F", 31},
        {u"-0Xff", -255},
        {u"9223372036854775807", kInt64Max},
        {u"-9223372036854775808", kInt64Min},
        {u"0x7fffffffffffffff", kInt64Max},
        {u"9223372036854775808", std::nullopt},
        {u"-9223372036854775809", std::nullopt},
        {u"0x8000000000000000", std::nullopt},
        {u"", std::nullopt},
        {u"+", std::nullopt},
        {u"0x", std::nullopt},
        {u" 1", std::nullopt},
        {u"1.0", std::nullopt},
        {u"12a", std::nullopt},
        {u"0x1g", std::nullopt},
        {u"\u0661", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseIntegerText(c.text), c.value) << c.text.toString().toStdString();
    }
}

TEST(NumberText, DecimalsAndTruncation)
{
    EXPECT_EQ(parseDecimalText(u"-1.5e2"), -150.0);
    EXPECT_EQ(parseDecimalText(u".5"), 0.5);
    EXPECT_EQ(parseDecimalText(u"5."), 5.0);
    EXPECT_EQ(parseDecimalText(u"1e"), std::nullopt);
    EXPECT_EQ(parseDecimalText(u"."), std::nullopt);
    EXPECT_EQ(parseDecimalText(u"0x10"), std::nullopt);
    EXPECT_EQ(parseDecimalText(u"NaN"), std::nullopt);

    EXPECT_EQ(truncatedInt64(3.9), 3);
    EXPECT_EQ(truncatedInt64(-3.9), -3);
    EXPECT_EQ(truncatedInt64(-9223372036854775808.0), kInt64Min);
    EXPECT_EQ(truncatedInt64(9223372036854775808.0), std::nullopt);
    EXPECT_EQ(truncatedInt64(std::nan("")), std::nullopt);
    EXPECT_EQ(truncatedInt64(-INFINITY), std::nullopt);
}

} // namespace
} // namespace vesk
