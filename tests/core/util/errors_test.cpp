#include "core/util/errors.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(Errors, TextFormsCarryTheirPrefixes)
{
    EXPECT_EQ(FormatError(QStringLiteral("bad")).toString(), QStringLiteral("FormatException: bad"));
    EXPECT_EQ(StateError(QStringLiteral("gone")).toString(), QStringLiteral("Bad state: gone"));
    EXPECT_EQ(ArgumentError(QStringLiteral("x")).toString(), QStringLiteral("Invalid argument(s): x"));
    EXPECT_STREQ(FormatError(QStringLiteral("é")).what(), "FormatException: \xc3\xa9");
}

} // namespace
} // namespace vesk
