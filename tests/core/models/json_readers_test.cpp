#include "core/models/json_readers.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace vesk;
using namespace vesk::models;
using vesk::test::jo;
using vesk::test::js;

namespace {

const JsonValue kAbsent;

TEST(ModelReaders, FirstSkipsAbsentButStopsAtEmptyValues)
{
    const JsonObject j = jo(R"({"a":null,"b":"","c":"x","v":{"k":1}})");
    EXPECT_TRUE(first(j, {u"missing", u"a"}).isNull());
    EXPECT_EQ(first(j, {u"a", u"b", u"c"}), JsonValue(QString()));
    EXPECT_EQ(first(j, {u"a", u"c"}), JsonValue(QStringLiteral("x")));
    const JsonObject& v = map(j[u"v"]);
    EXPECT_EQ(first({{v, u"a"}, {v, u"k"}, {j, u"c"}}), JsonValue(1));
    EXPECT_EQ(first({{v, u"none"}, {j, u"c"}}), JsonValue(QStringLiteral("x")));
    EXPECT_TRUE(hasKey(j, u"a"));
    EXPECT_FALSE(hasKey(j, u"z"));
}

TEST(ModelReaders, ExactTrueIgnoresCoercibleValues)
{
    const JsonObject j = jo(R"({"t":true,"s":"true","n":1,"f":false})");
    EXPECT_TRUE(isExactlyTrue(j[u"t"]));
    EXPECT_FALSE(isExactlyTrue(j[u"s"]));
    EXPECT_FALSE(isExactlyTrue(j[u"n"]));
    EXPECT_TRUE(isExactlyFalse(j[u"f"]));
    EXPECT_FALSE(isExactlyFalse(j[u"missing"]));
    EXPECT_TRUE(anyExactlyTrue({{j, u"s"}, {j, u"n"}, {j, u"t"}}));
    EXPECT_FALSE(anyExactlyTrue({{j, u"s"}, {j, u"n"}}));
}

TEST(ModelReaders, MapAndListKeepOnlyMaps)
{
    const JsonValue value = js(R"([{"a":1}, 2, "x", null, [1], {"b":2}])");
    const auto maps = list(value);
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0][u"a"], JsonValue(1));
    EXPECT_EQ(maps[1][u"b"], JsonValue(2));
    EXPECT_TRUE(list(js(R"({"a":1})")).empty());
    EXPECT_TRUE(map(js("[1]")).isEmpty());
    EXPECT_TRUE(map(kAbsent).isEmpty());
    const JsonValue object = js(R"({"a":1})");
    EXPECT_EQ(&map(object), &object.toObject());
}

TEST(ModelReaders, StatAndViewerReadNestedMapsOnly)
{
    const JsonObject j = jo(R"({"stats":{"likes":5},"viewer":{"is_liked":true}})");
    EXPECT_EQ(stat(j, u"likes"), JsonValue(5));
    EXPECT_TRUE(stat(j, u"views").isNull());
    EXPECT_EQ(viewer(j, u"is_liked"), JsonValue(true));
    const JsonObject bad = jo(R"({"stats":[1],"viewer":"x"})");
    EXPECT_TRUE(stat(bad, u"likes").isNull());
    EXPECT_TRUE(viewer(bad, u"is_liked").isNull());
}

struct BoolCase {
    const char* json;
    bool fallback;
    bool expected;
};

TEST(ModelReaders, ReadBoolTable)
{
    const BoolCase cases[] = {
        {"true", false, true},       {"false", true, false},     {R"("  YES ")", false, true},
        {R"("2")", true, true},      {R"("2")", false, false},   {"2", false, true},
        {"0.0", true, false},        {"-0.5", false, true},      {"[]", true, true},
        {"[]", false, false},        {"{}", true, true},         {"null", true, true},
        {R"("on")", false, true},    {R"("Off")", true, false},  {R"("1")", false, true},
        {R"("0")", true, false},     {R"("no")", true, false},   {R"("")", true, true},
        {R"("   ")", false, false},  {R"("truth")", false, false},
    };
    for (const BoolCase& c : cases) {
        EXPECT_EQ(readBool(js(c.json), c.fallback), c.expected) << c.json << " fallback " << c.fallback;
    }
    EXPECT_TRUE(readBool(kAbsent, true));
}

struct IntCase {
    const char* json;
    qint64 expected;
};

TEST(ModelReaders, ReadIntTable)
{
    constexpr qint64 kFallback = -77;
    const IntCase cases[] = {
        {"3.5", 4},
        {"-3.5", -4},
        {"2.5", 3},
        {"-2.5", -3},
        {"2.4999", 2},
        {R"("  42  ")", 42},
        {R"("42abc")", kFallback},
        {R"("12.5")", kFallback},
        {R"("")", kFallback},
        {"true", kFallback},
        {"[1]", kFallback},
        {"{}", kFallback},
        {"null", kFallback},
        {R"("0x1F")", 31},
        {R"("-0x10")", -16},
        {R"("0X1f")", 31},
        {R"("0x")", kFallback},
        {R"("+7")", 7},
        {R"("-")", kFallback},
        {R"("9223372036854775807")", std::numeric_limits<qint64>::max()},
        {R"("-9223372036854775808")", std::numeric_limits<qint64>::min()},
        {R"("9223372036854775808")", kFallback},
        {R"("0xFFFFFFFFFFFFFFFF")", kFallback},
        {"1e300", std::numeric_limits<qint64>::max()},
        {"-1e300", std::numeric_limits<qint64>::min()},
        {"12", 12},
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(readInt(js(c.json), kFallback), c.expected) << c.json;
    }
    EXPECT_EQ(readInt(kAbsent), 0);
}

TEST(ModelReaders, ReadDoubleTable)
{
    EXPECT_DOUBLE_EQ(readDouble(js("3")), 3.0);
    EXPECT_DOUBLE_EQ(readDouble(js("0.25")), 0.25);
    EXPECT_DOUBLE_EQ(readDouble(js(R"(" -1.5e2 ")")), -150.0);
    EXPECT_DOUBLE_EQ(readDouble(js(R"(".5")")), 0.5);
    EXPECT_DOUBLE_EQ(readDouble(js(R"("5.")")), 5.0);
    EXPECT_DOUBLE_EQ(readDouble(js(R"("abc")")), 0.0);
    EXPECT_DOUBLE_EQ(readDouble(js(R"("1e")")), 0.0);
    EXPECT_DOUBLE_EQ(readDouble(js(R"("NaN")")), 0.0);
    EXPECT_DOUBLE_EQ(readDouble(js(R"("0x10")")), 0.0);
    EXPECT_DOUBLE_EQ(readDouble(js("true")), 0.0);
    EXPECT_DOUBLE_EQ(readDouble(kAbsent), 0.0);
}

TEST(ModelReaders, TextFormAndStr)
{
    EXPECT_EQ(str(js("0")), QStringLiteral("0"));
    EXPECT_EQ(str(js("1.0")), QStringLiteral("1.0"));
    EXPECT_EQ(str(js("42.0")), QStringLiteral("42.0"));
    EXPECT_EQ(str(js("0.1")), QStringLiteral("0.1"));
    EXPECT_EQ(str(js("true")), QStringLiteral("true"));
    EXPECT_EQ(str(js(R"("")"), QStringLiteral("fb")), QStringLiteral("fb"));
    EXPECT_EQ(str(kAbsent, QStringLiteral("fb")), QStringLiteral("fb"));
    EXPECT_EQ(str(js(R"(" ")"), QStringLiteral("fb")), QStringLiteral(" "));
    EXPECT_EQ(str(js("[1,2]"), QStringLiteral("fb")), QStringLiteral("fb"));
    EXPECT_EQ(str(js(R"({"a":1})")), QString());
    EXPECT_EQ(str(js("-9223372036854775808")), QStringLiteral("-9223372036854775808"));
}

TEST(ModelReaders, IdTrimsAndMakesDistinctSyntheticIds)
{
    EXPECT_EQ(id(js("42")), QStringLiteral("42"));
    EXPECT_EQ(id(js(R"("  x ")")), QStringLiteral("x"));
    EXPECT_EQ(id(kAbsent, {.allowEmpty = true}), QString());
    EXPECT_EQ(id(js(R"("   ")"), {.allowEmpty = true}), QString());

    const qint64 before = now().micros();
    const QString synthetic = id(kAbsent);
    const qint64 after = now().micros();
    bool ok = false;
    const qint64 value = synthetic.toLongLong(&ok);
    ASSERT_TRUE(ok) << synthetic.toStdString();
    EXPECT_GE(value, before);
    EXPECT_LE(value, after + 1000);
    EXPECT_EQ(synthetic.size(), 16);

    // Many in a row, faster than the clock moves: all distinct and rising.
    std::set<qint64> seen;
    qint64 last = value;
    for (int i = 0; i < 2000; ++i) {
        const qint64 next = id(js(R"("")")).toLongLong();
        EXPECT_GT(next, last);
        last = next;
        seen.insert(next);
    }
    EXPECT_EQ(seen.size(), 2000u);
}

TEST(ModelReaders, StringsTable)
{
    EXPECT_TRUE(strings(kAbsent).isEmpty());
    EXPECT_TRUE(strings(js("5")).isEmpty());
    EXPECT_EQ(strings(js(R"([7, " a "])")), (QStringList{QStringLiteral("7"), QStringLiteral("a")}));
    EXPECT_EQ(strings(js(R"("a, b,,c ")")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(strings(js(R"([null, "", 1.5, true, [1]])")),
              (QStringList{QStringLiteral("null"), QStringLiteral("1.5"), QStringLiteral("true")}));
}

TEST(ModelReaders, DatesParseWithZonesAndFallBack)
{
    const auto expected = Instant::parseIso8601(u"2024-05-01T10:00:00Z");
    ASSERT_TRUE(expected);
    EXPECT_EQ(date(js(R"("2024-05-01T10:00:00Z")")), *expected);
    EXPECT_EQ(date(js(R"("2024-05-01T12:00:00+02:00")")), *expected);
    EXPECT_EQ(date(js(R"("20240501T1000Z")")), *expected);
    EXPECT_EQ(date(js(R"("2024-05-01 10:00:00 Z")")), *expected);
    EXPECT_EQ(date(js(R"("2024-05-01T10:00:00.1234567Z")")).micros(), expected->micros() + 123456);
    EXPECT_EQ(date(js(R"("2024-05-01T10:00:00,5Z")")).micros(), expected->micros() + 500000);

    const qint64 before = now().micros();
    EXPECT_GE(date(js(R"("no date")")).micros(), before);
    EXPECT_GE(date(kAbsent).micros(), before);
    EXPECT_GE(date(js("1714557600")).micros(), before);

    EXPECT_EQ(optionalDate(js(R"("2024-05-01T10:00:00Z")")), expected);
    EXPECT_FALSE(optionalDate(js(R"(" 2024-05-01")")));
    EXPECT_FALSE(optionalDate(js(R"("2024-05-01T10:00:00Z ")")));
    EXPECT_FALSE(optionalDate(js(R"("   ")")));
    EXPECT_FALSE(optionalDate(js(R"("2024-05-01Z")")));
    EXPECT_FALSE(optionalDate(js("0")));
    EXPECT_FALSE(optionalDate(kAbsent));
    // A text without a zone is local time, as the util parser reads it.
    EXPECT_EQ(optionalDate(js(R"("2024-05-01T10:00")")), Instant::parseIso8601(u"2024-05-01T10:00"));
}

struct TextCase {
    const char* json;
    const char16_t* expected;
};

TEST(ModelReaders, DisplayStrTable)
{
    const QString fb = QStringLiteral("FB");
    const TextCase cases[] = {
        {R"("Hello%20world")", u"Hello world"},
        {R"("%E2%9C%93")", u"\u2713"},
        {R"("%20%20")", u"FB"},
        {R"("50% off")", u"50% off"},
        {R"("a+b%21")", u"a+b!"},
        {R"("%D0%98%D0%B2%D0%B0%D0%BD%20")", u"Иван "},
        {R"("Скидка 50%")", u"Скидка 50%"},
        {R"("Скидка%2050%")", u"Скидка 50%"},
        {R"("%C3%28")", u"%C3%28"},
        {R"("%ED%A0%80")", u"%ED%A0%80"},
        {R"("plain")", u"plain"},
        {R"("")", u"FB"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(displayStr(js(c.json), fb), QString::fromUtf16(c.expected)) << c.json;
    }
}

TEST(ModelReaders, BoundedDisplayStrTable)
{
    const QString fb = QStringLiteral(" fallback\t");
    const TextCase cases[] = {
        {R"("a\u0000b")", u"a b"},
        {R"("  many   spaces    here  ")", u"many space"},
        {R"("\u0001\u0002  \u007f")", u" fallback\t"},
        {R"("x\u00a0\u2003\u3000\ufeffy")", u"x y"},
        // Next line is trimmed, not collapsed; format characters stay.
        {R"("\u0085ab\u0085cd\u0085")", u"ab\u0085cd"},
        {R"("a\u200bb\u180ec")", u"a\u200Bb\u180Ec"},
        {R"("line\r\nbreak")", u"line break"},
        {R"("0123456789ABC")", u"0123456789"},
        // A blank decoded text gives the fallback, which is then cleaned.
        {R"("%20%20")", u"fallback"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(boundedDisplayStr(js(c.json), fb, 10), QString::fromUtf16(c.expected)) << c.json;
    }
}

TEST(ModelReaders, CapitalizeUserNameTable)
{
    const TextCase cases[] = {
        {"иван петров", u"Иван петров"},
        {"   123abc", u"123Abc"},
        {"ANNA", u"ANNA"},
        {"\xf0\x9f\x98\x80 ёлка", u"\U0001F600 Ёлка"},
        {"ßa", u"SSa"},
        {"", u""},
        {"  ", u""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(capitalizeUserName(QString::fromUtf8(c.json)), QString::fromUtf16(c.expected)) << c.json;
    }
}

struct MediaCase {
    const char* json;
    const char* expected;
};

TEST(ModelReaders, MediaUrlTable)
{
    const MediaCase cases[] = {
        // A map: the first non-empty of its sixteen keys, nested maps searched alike.
        {R"({"url":"","image":"/media/x.png"})", "https://web.vesk.test/api/media/x.png"},
        {R"({"url":{"src":"https://CDN.vesk.test/api/media/a.jpg"}})", "https://cdn.vesk.test/media/a.jpg"},
        {R"({"thumbnail":"a.jpg","url":null,"src":"b.jpg"})", "a.jpg"},
        {R"({"other":"x.jpg"})", ""},
        // Schemes left alone.
        {R"("demo://clip/1")", "demo://clip/1"},
        {R"("asset://img/a.png")", "asset://img/a.png"},
        // Dedicated media hosts lose "/api"; every other host gains it.
        {R"("https://cdn.vesk.test/api/media/a.jpg?w=1")", "https://cdn.vesk.test/media/a.jpg?w=1"},
        {R"("https://media.vesk.test/media/a.jpg")", "https://media.vesk.test/media/a.jpg"},
        {R"("https://web.vesk.test/media/a.jpg")", "https://web.vesk.test/api/media/a.jpg"},
        {R"("https://web.vesk.test/api/media/a.jpg")", "https://web.vesk.test/api/media/a.jpg"},
        {R"("https://elsewhere.example/media/a.jpg")", "https://elsewhere.example/api/media/a.jpg"},
        {R"("https://elsewhere.example/mediax/a.jpg")", "https://elsewhere.example/mediax/a.jpg"},
        // Normalised written form: default ports dropped, case and ACE hosts.
        {R"("https://cdn.vesk.test:443/media/a.jpg")", "https://cdn.vesk.test/media/a.jpg"},
        {R"("http://web.vesk.test:80/media/a.jpg")", "http://web.vesk.test/api/media/a.jpg"},
        {R"("https://web.vesk.test:8443/x.jpg")", "https://web.vesk.test:8443/x.jpg"},
        {R"("http://web.vesk.test:443/x.jpg")", "http://web.vesk.test:443/x.jpg"},
        {R"("HTTPS://Media.Vesk.Test/api/media/a.jpg#f")", "https://media.vesk.test/media/a.jpg#f"},
        {R"("https://ПРИМЕР.рф/media/a.jpg")", "https://xn--e1afmkfd.xn--p1ai/api/media/a.jpg"},
        {R"("https://xn--e1afmkfd.xn--p1ai/media/a.jpg")", "https://xn--e1afmkfd.xn--p1ai/api/media/a.jpg"},
        // Relative references.
        {R"("/api/media/a.jpg")", "https://web.vesk.test/api/media/a.jpg"},
        {R"("/api/x/y.jpg")", "https://web.vesk.test/api/x/y.jpg"},
        {R"("  /media/a.jpg  ")", "https://web.vesk.test/api/media/a.jpg"},
        {R"("media/a.jpg")", "media/a.jpg"},
        {R"("//cdn.vesk.test/a.jpg")", "//cdn.vesk.test/a.jpg"},
        {R"("a.jpg")", "a.jpg"},
        // Not a URI reference: returned as sent, trimmed.
        {R"(" https://bad host/a.jpg ")", "https://bad host/a.jpg"},
        {R"("%zz")", "%zz"},
        {"42", "42"},
        {"[1]", ""},
        {"null", ""},
    };
    for (const MediaCase& c : cases) {
        EXPECT_EQ(mediaUrl(js(c.json)), QString::fromUtf8(c.expected)) << c.json;
    }
    EXPECT_EQ(mediaUrl(kAbsent, QStringLiteral("fb")), QStringLiteral("fb"));
    EXPECT_EQ(mediaUrl(js("{}"), QStringLiteral("fb")), QStringLiteral("fb"));
    EXPECT_EQ(normalizeMediaUrl(js(R"("/media/a")")), QStringLiteral("https://web.vesk.test/api/media/a"));
}

TEST(ModelReaders, MediaUrlNestingIsBounded)
{
    auto nested = [](int depth) {
        JsonValue value(QStringLiteral("https://cdn.vesk.test/a.jpg"));
        for (int i = 0; i < depth; ++i) {
            value = JsonValue(JsonObject{{QStringLiteral("url"), value}});
        }
        return value;
    };
    EXPECT_EQ(mediaUrl(nested(8)), QStringLiteral("https://cdn.vesk.test/a.jpg"));
    EXPECT_EQ(mediaUrl(nested(600), QStringLiteral("fb")), QStringLiteral("fb"));
}

TEST(ModelReaders, DedicatedMediaHostsAndApiRoot)
{
    EXPECT_TRUE(isDedicatedMediaHost(u"MEDIA.vesk.test"));
    EXPECT_TRUE(isDedicatedMediaHost(u"cdn.vesk.test"));
    EXPECT_FALSE(isDedicatedMediaHost(u"web.vesk.test"));
    EXPECT_EQ(apiRoot(), QStringLiteral("https://web.vesk.test/api"));
}

} // namespace
