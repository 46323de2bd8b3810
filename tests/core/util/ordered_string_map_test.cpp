#include "core/util/ordered_string_map.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(OrderedStringMapTest, KeepsInsertionOrderAcrossReplaceMoveAndRemoval)
{
    OrderedStringMap<int> map;
    map.insert(QStringLiteral("a"), 1);
    map.insert(QStringLiteral("b"), 2);
    map.insert(QStringLiteral("c"), 3);
    map.insert(QStringLiteral("a"), 10); // replaced in place
    EXPECT_EQ(map.keys(), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(map.values(), QList<int>({10, 2, 3}));
    EXPECT_TRUE(map.moveToEnd(QStringLiteral("a")));
    EXPECT_FALSE(map.moveToEnd(QStringLiteral("zzz")));
    EXPECT_EQ(map.keys(), QStringList({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
    map.removeOldest();
    EXPECT_EQ(map.keys(), QStringList({QStringLiteral("c"), QStringLiteral("a")}));
    EXPECT_EQ(map.take(QStringLiteral("c")), std::optional<int>(3));
    EXPECT_FALSE(map.take(QStringLiteral("c")).has_value());
    ASSERT_NE(map.find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(*map.find(QStringLiteral("a")), 10);
    map.clear();
    EXPECT_TRUE(map.isEmpty());
    map.removeOldest(); // nothing to remove
    EXPECT_TRUE(map.keys().isEmpty());
}

} // namespace
} // namespace vesk
