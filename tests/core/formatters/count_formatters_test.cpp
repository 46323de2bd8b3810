#include "core/formatters/count_formatters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesk::formatters;

namespace {

struct CountCase {
    qint64 count;
    const char16_t* compact;
};

class CompactCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(CompactCount, KeepsTheBandLetter)
{
    EXPECT_EQ(compactCount(GetParam().count), QString::fromUtf16(GetParam().compact)) << GetParam().count;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CompactCount,
    ::testing::Values(CountCase{0, u"0"}, CountCase{999, u"999"}, CountCase{1000, u"1К"}, CountCase{1049, u"1К"},
                      CountCase{1050, u"1,1К"}, CountCase{1500, u"1,5К"}, CountCase{999'949, u"999,9К"},
                      CountCase{999'950, u"1000К"}, CountCase{1'000'000, u"1М"}, CountCase{1'250'000, u"1,3М"},
                      CountCase{999'999'999, u"1000М"}, CountCase{1'000'000'000, u"1Б"},
                      CountCase{2'500'000'000, u"2,5Б"}, CountCase{-1500, u"-1,5К"}, CountCase{-999, u"-999"},
                      CountCase{std::numeric_limits<qint64>::max(), u"9223372036,9Б"},
                      CountCase{std::numeric_limits<qint64>::min(), u"-9223372036,9Б"}));

TEST(FollowerCountLabel, ChoosesThePlural)
{
    const struct {
        qint64 count;
        const char16_t* label;
    } rows[] = {
        {1, u"1 подписчик"},     {21, u"21 подписчик"},    {3, u"3 подписчика"},      {24, u"24 подписчика"},
        {0, u"0 подписчиков"},   {5, u"5 подписчиков"},    {11, u"11 подписчиков"},   {12, u"12 подписчиков"},
        {14, u"14 подписчиков"}, {112, u"112 подписчиков"}, {1001, u"1К подписчиков"}, {2100, u"2,1К подписчиков"},
        {-21, u"-21 подписчиков"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(followerCountLabel(row.count), QString::fromUtf16(row.label)) << row.count;
    }
}

} // namespace
