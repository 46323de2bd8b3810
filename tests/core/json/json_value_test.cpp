#include "core/json/json_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk {
namespace {

QString key(int i)
{
    return QStringLiteral("k%1").arg(i);
}

TEST(JsonValue, ScalarKindsAndAccessors)
{
    const JsonValue null;
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(JsonValue(nullptr).isNull());

    const JsonValue b(true);
    EXPECT_TRUE(b.isBool());
    EXPECT_TRUE(b.toBool());
    EXPECT_EQ(b.toInt(7), 7);

    const JsonValue i(qint64{-9'223'372'036'854'775'807LL - 1});
    EXPECT_TRUE(i.isInt());
    EXPECT_TRUE(i.isNumber());
    EXPECT_EQ(i.toInt(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(JsonValue(5).toDouble(), 5.0);
    EXPECT_TRUE(i.toString(QStringLiteral("d")) == QStringLiteral("d"));

    const JsonValue d(2.5);
    EXPECT_TRUE(d.isDouble());
    EXPECT_TRUE(d.isNumber());
    EXPECT_EQ(d.toDouble(), 2.5);
    EXPECT_EQ(d.toInt(3), 3) << "toInt answers only for integers";
    EXPECT_FALSE(d.toBool(false));

    const JsonValue s(QStringLiteral("привет"));
    EXPECT_TRUE(s.isString());
    EXPECT_EQ(s.toString(), QStringLiteral("привет"));
    EXPECT_EQ(s.toDouble(1.5), 1.5);
    EXPECT_TRUE(s.toArray().isEmpty());
    EXPECT_TRUE(s.toObject().isEmpty());
    EXPECT_TRUE(s[QStringLiteral("x")].isNull());
    EXPECT_TRUE(s[0].isNull());

    EXPECT_EQ(sizeof(JsonValue), 16u);
}

TEST(JsonValue, IntAndDoubleAreDifferentValues)
{
    EXPECT_FALSE(JsonValue(1) == JsonValue(1.0));
    EXPECT_TRUE(JsonValue(1) == JsonValue(qint64{1}));
    EXPECT_TRUE(JsonValue(1.0) == JsonValue(1.0));
    EXPECT_FALSE(JsonValue(QStringLiteral("1")) == JsonValue(1));
    EXPECT_FALSE(JsonValue() == JsonValue(false));
}

TEST(JsonValue, CopiesAndMovesKeepTheValue)
{
    JsonValue a(JsonObject{{QStringLiteral("list"), JsonArray{1, QStringLiteral("x"), JsonValue()}}});
    JsonValue copy = a;
    EXPECT_TRUE(copy == a);
    JsonValue moved = std::move(copy);
    EXPECT_TRUE(moved == a);
    EXPECT_TRUE(copy.isNull()); // NOLINT(bugprone-use-after-move): moved-from values are null

    // Assigning a value its own child must not free the child first.
    moved = moved[QStringLiteral("list")];
    ASSERT_TRUE(moved.isArray());
    EXPECT_EQ(moved[1].toString(), QStringLiteral("x"));
    moved = moved[1];
    EXPECT_EQ(moved.toString(), QStringLiteral("x"));

    JsonValue self(QStringLiteral("same"));
    const JsonValue& alias = self;
    self = alias;
    EXPECT_EQ(self.toString(), QStringLiteral("same"));
}

TEST(JsonArray, AccessOutOfRangeIsNull)
{
    const JsonArray array{1, 2.0, true};
    EXPECT_EQ(array.size(), 3);
    EXPECT_TRUE(array.at(0).isInt());
    EXPECT_TRUE(array[1].isDouble());
    EXPECT_TRUE(array[-1].isNull());
    EXPECT_TRUE(array.at(3).isNull());
    EXPECT_TRUE(JsonArray()[0].isNull());
    EXPECT_EQ(JsonArray().begin(), JsonArray().end());

    int count = 0;
    for (const JsonValue& v : array) {
        EXPECT_FALSE(v.isNull());
        ++count;
    }
    EXPECT_EQ(count, 3);
}

TEST(JsonArray, CopyOnWrite)
{
    JsonArray a{1};
    const JsonArray b = a;
    a.append(2);
    EXPECT_EQ(a.size(), 2);
    EXPECT_EQ(b.size(), 1);
    EXPECT_FALSE(a == b);

    // A value holding the array is not changed by appending to a copy.
    const JsonValue held(a);
    JsonArray c = held.toArray();
    c.append(3);
    EXPECT_EQ(held.toArray().size(), 2);
    EXPECT_EQ(c.size(), 3);

    const JsonArray fromVector(std::vector<JsonValue>{JsonValue(1), JsonValue(2)});
    EXPECT_TRUE(fromVector == a);
}

TEST(JsonObject, InsertKeepsFirstPositionAndTakesNewValue)
{
    JsonObject object;
    object.insert(QStringLiteral("b"), 1.0);
    object.insert(QStringLiteral("a"), 1);
    object.insert(QStringLiteral("b"), QStringLiteral("again"));
    EXPECT_EQ(object.keys(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(object[QStringLiteral("b")].toString(), QStringLiteral("again"));
    EXPECT_TRUE(object.contains(QStringLiteral("a")));
    EXPECT_FALSE(object.contains(QStringLiteral("c")));
    EXPECT_EQ(object.find(QStringLiteral("c")), nullptr);
    EXPECT_TRUE(object.value(QStringLiteral("c")).isNull());

    const JsonObject fromList{{QStringLiteral("x"), 1}, {QStringLiteral("y"), 2}, {QStringLiteral("x"), 3}};
    EXPECT_EQ(fromList.size(), 2);
    EXPECT_EQ(fromList[QStringLiteral("x")].toInt(), 3);
    EXPECT_EQ(fromList.begin()->key, QStringLiteral("x"));
}

TEST(JsonObject, EqualityIgnoresOrder)
{
    const JsonObject a{{QStringLiteral("x"), 1}, {QStringLiteral("y"), JsonArray{1.5}}};
    const JsonObject b{{QStringLiteral("y"), JsonArray{1.5}}, {QStringLiteral("x"), 1}};
    const JsonObject c{{QStringLiteral("y"), JsonArray{1.5}}, {QStringLiteral("x"), 1.0}};
    const JsonObject d{{QStringLiteral("x"), 1}, {QStringLiteral("z"), JsonArray{1.5}}};
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(a == d);
    EXPECT_FALSE(a == (JsonObject{{QStringLiteral("x"), 1}}));
}

// Sizes around the point where the hash index takes over.
class JsonObjectSizes : public ::testing::TestWithParam<int> {};

TEST_P(JsonObjectSizes, LookupInsertAndRemove)
{
    const int n = GetParam();
    JsonObject object;
    for (int i = 0; i < n; ++i) {
        object.insert(key(i), i);
    }
    ASSERT_EQ(object.size(), n);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(object[key(i)].toInt(-1), i) << i;
    }
    EXPECT_FALSE(object.contains(key(n)));

    // Replacing keeps the size and the order.
    object.insert(key(0), QStringLiteral("zero"));
    EXPECT_EQ(object.size(), n);
    EXPECT_EQ(object.begin()->key, key(0));
    EXPECT_EQ(object[key(0)].toString(), QStringLiteral("zero"));

    // Removing from the middle shifts the later entries; lookups follow.
    const JsonObject before = object;
    object.remove(key(n / 2));
    object.remove(QStringLiteral("absent"));
    EXPECT_EQ(object.size(), n - 1);
    EXPECT_FALSE(object.contains(key(n / 2)));
    for (int i = 1; i < n; ++i) {
        if (i != n / 2) {
            ASSERT_EQ(object[key(i)].toInt(-1), i) << i;
        }
    }
    EXPECT_EQ(before.size(), n) << "the copy taken before the removal is unchanged";
    EXPECT_TRUE(before.contains(key(n / 2)));

    // Keys can come back after removal, at the end.
    object.insert(key(n / 2), -5);
    EXPECT_EQ(object[key(n / 2)].toInt(), -5);
    EXPECT_EQ((object.end() - 1)->key, key(n / 2));

    const QStringList keys = object.keys();
    EXPECT_EQ(keys.size(), n);
}

INSTANTIATE_TEST_SUITE_P(AroundTheIndex, JsonObjectSizes, ::testing::Values(1, 2, 8, 9, 10, 17, 1000));

TEST(JsonObject, CopyOnWriteKeepsLookupsOfBothSides)
{
    JsonObject a;
    for (int i = 0; i < 20; ++i) {
        a.insert(key(i), i);
    }
    JsonObject b = a;
    b.insert(key(5), QStringLiteral("changed"));
    b.insert(QStringLiteral("new"), true);
    EXPECT_EQ(a[key(5)].toInt(), 5);
    EXPECT_FALSE(a.contains(QStringLiteral("new")));
    EXPECT_EQ(b[key(5)].toString(), QStringLiteral("changed"));
    EXPECT_TRUE(b[QStringLiteral("new")].toBool());

    // The original keeps working after the copy dies.
    { const JsonObject c = std::move(b); }
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(a[key(i)].toInt(-1), i);
    }
}

TEST(JsonValue, NestedLookups)
{
    const JsonValue v(JsonObject{
        {QStringLiteral("data"), JsonArray{JsonObject{{QStringLiteral("id"), 7}}}},
    });
    EXPECT_EQ(v[QStringLiteral("data")][0][QStringLiteral("id")].toInt(), 7);
    EXPECT_TRUE(v[QStringLiteral("data")][1][QStringLiteral("id")].isNull());
    EXPECT_TRUE(v[QStringLiteral("missing")][QStringLiteral("deeper")][3].isNull());
    EXPECT_TRUE(v[0].isNull());
}

} // namespace
} // namespace vesk
