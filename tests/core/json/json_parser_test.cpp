#include "core/json/json_parser.h"

#include "core/util/errors.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <cmath>
#include <limits>

namespace vesk {
namespace {

QString units(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t u : list) {
        s.append(QChar(u));
    }
    return s;
}

struct ValidCase {
    const char* text;
    JsonValue expected;
};

TEST(JsonParser, ReadsValidDocuments)
{
    const double inf = std::numeric_limits<double>::infinity();
    const ValidCase cases[] = {
        {"null", JsonValue()},
        {" \t\r\ntrue\n", JsonValue(true)},
        {"false", JsonValue(false)},
        {"0", JsonValue(0)},
        {"-0", JsonValue(0)},
        {"42", JsonValue(42)},
        {"42.0", JsonValue(42.0)},
        {"-1.5e-3", JsonValue(-1.5e-3)},
        {"1E+2", JsonValue(100.0)},
        {"1e2", JsonValue(100.0)},
        {"0.1", JsonValue(0.1)},
        {"9223372036854775807", JsonValue(std::numeric_limits<qint64>::max())},
        {"-9223372036854775808", JsonValue(std::numeric_limits<qint64>::min())},
        {"9223372036854775808", JsonValue(9223372036854775808.0)},
        {"-9223372036854775809", JsonValue(-9223372036854775809.0)},
        {"123456789012345678901234567890", JsonValue(1.2345678901234568e29)},
        {"1e400", JsonValue(inf)},
        {"-12.5e99999999999999999999", JsonValue(-inf)},
        {"1e-400", JsonValue(0.0)},
        {"0.000e-99999999999999999999", JsonValue(0.0)},
        {"4.9406564584124654e-324", JsonValue(4.9406564584124654e-324)},
        {"\"\"", JsonValue(QString())},
        {R"("a\/b\\\"\b\f\n\r\t")", JsonValue(QStringLiteral("a/b\\\"\b\f\n\r\t"))},
        {R"("\u00e9\u00C9\u0000")", JsonValue(units({0xE9, 0xC9, 0x0}))},
        {"\"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xF0\x9F\x98\x80\"", JsonValue(QStringLiteral("привет 😀"))},
        {R"("\uD83D\uDE00")", JsonValue(QStringLiteral("😀"))},
        {R"("\uD800")", JsonValue(units({0xD800}))},
        {R"("x\uDC00\uD800y")", JsonValue(units({u'x', 0xDC00, 0xD800, u'y'}))},
        {"[]", JsonValue(JsonArray())},
        {"{}", JsonValue(JsonObject())},
        {" [ 1 , [ ] , { } , \"s\" ] ", JsonValue(JsonArray{1, JsonArray(), JsonObject(), QStringLiteral("s")})},
        {R"({"a":{"b":[null,true]},"":-7})",
         JsonValue(JsonObject{
             {QStringLiteral("a"), JsonObject{{QStringLiteral("b"), JsonArray{JsonValue(), true}}}},
             {QString(), -7},
         })},
    };
    for (const ValidCase& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonValue value = parseJson(QByteArrayView(c.text));
        EXPECT_TRUE(value == c.expected);
        EXPECT_EQ(value.type(), c.expected.type());
        // Lenient mode reads well-formed text the same way.
        EXPECT_TRUE(parseJson(QByteArrayView(c.text), {.text = JsonTextMode::Lenient}) == c.expected);
    }
}

TEST(JsonParser, NegativeZeroKeepsItsSignAsADouble)
{
    const JsonValue value = parseJson("-0.0");
    ASSERT_TRUE(value.isDouble());
    EXPECT_TRUE(std::signbit(value.toDouble()));
    const JsonValue underflow = parseJson("-1e-400");
    ASSERT_TRUE(underflow.isDouble());
    EXPECT_TRUE(std::signbit(underflow.toDouble()));
}

TEST(JsonParser, DuplicateKeyReplacesValueInPlace)
{
    const JsonValue value = parseJson(R"({"b":1.0,"a":1,"a":2})");
    const JsonObject& object = value.toObject();
    ASSERT_EQ(object.size(), 2);
    EXPECT_EQ(object.keys(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_TRUE(object[QStringLiteral("a")].isInt());
    EXPECT_EQ(object[QStringLiteral("a")].toInt(), 2);
    EXPECT_TRUE(object[QStringLiteral("b")].isDouble());
    EXPECT_EQ(object[QStringLiteral("b")].toDouble(), 1.0);
}

TEST(JsonParser, RefusesMalformedDocuments)
{
    const QByteArrayView cases[] = {
        "", " ", "nul", "tru", "nulls", "01", "-01", "-", "1.", ".5", "+1", "1e", "1e+", "0x10", "NaN", "Infinity",
        "-Infinity", "[1,]", "[1 2]", "[,1]", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "{a:1}", "{'a':1}", "{\"a\" 1}",
        "{1:2}", "\"abc", "\"\\x\"", "\"\\u12\"", "\"\\u12G4\"", "\"\\", "\"tab\there\"", "\"line\nbreak\"",
        QByteArrayView("\"nul\0\"", 6), "[1]x", "1 2", "\xEF\xBB\xBF{}", "// c\n1", "[", "{", "{\"a\":1", "[1",
        "\xFF", "\"a\"\xC3\xA9", "\x0C" "1",
    };
    for (const QByteArrayView text : cases) {
        SCOPED_TRACE(text.toByteArray().toStdString());
        EXPECT_THROW((void)parseJson(text), FormatError);
        EXPECT_THROW((void)parseJson(text, {.text = JsonTextMode::Lenient}), FormatError);
        EXPECT_FALSE(tryParseJson(text).has_value());
    }
}

TEST(JsonParser, ErrorNamesTheOffset)
{
    try {
        (void)parseJson("[1, 2, x]");
        FAIL() << "no error";
    } catch (const FormatError& error) {
        EXPECT_EQ(error.toString(), QStringLiteral("FormatException: Unexpected character (at offset 7)"));
    }
}

struct Utf8Case {
    QByteArrayView inside; // bytes between the quotes
    QString lenient;       // what lenient mode reads
};

TEST(JsonParser, StrictRefusesMalformedUtf8AndLenientReplacesIt)
{
    const QString r = units({0xFFFD});
    const Utf8Case cases[] = {
        {"\xC0\xAF", r + r},                      // overlong "/"
        {"\xE0\x80\xAF", r + r + r},              // overlong three-byte form
        {"\xF0\x80\x80\xAF", r + r + r + r},      // overlong four-byte form
        {"\xED\xA0\x80", r + r + r},              // U+D800 encoded in UTF-8
        {"\xED\xB0\x80x", r + r + r + u'x'},      // U+DC00 encoded in UTF-8
        {"a\xE2\x82", u'a' + r},                  // truncated before the closing quote
        {"\xE2\x82x", r + u'x'},                  // truncated, then ASCII
        {"\xF0\x9F\x98", r},                      // truncated four-byte form
        {"\xF4\x90\x80\x80", r + r + r + r},      // above U+10FFFF
        {"\xF5\x80", r + r},                      // never a lead byte
        {"\x80\xBF", r + r},                      // lone continuation bytes
        {"\xC3\xA9\xFF\xC3\xA9", units({0xE9, 0xFFFD, 0xE9})},
    };
    for (const Utf8Case& c : cases) {
        const QByteArray text = '"' + c.inside.toByteArray() + '"';
        SCOPED_TRACE(text.toHex().toStdString());
        EXPECT_THROW((void)parseJson(text), FormatError);
        const JsonValue value = parseJson(text, {.text = JsonTextMode::Lenient});
        EXPECT_EQ(value.toString(), c.lenient);
        // Object keys follow the same rule.
        const QByteArray object = "{" + text + ":1}";
        EXPECT_THROW((void)parseJson(object), FormatError);
        EXPECT_TRUE(parseJson(object, {.text = JsonTextMode::Lenient}).toObject().contains(c.lenient));
    }
    // Truncated at the very end of the input is unterminated in either mode.
    EXPECT_THROW((void)parseJson("\"\xE2\x82", {.text = JsonTextMode::Lenient}), FormatError);
    // Well-formed edges of the ranges pass.
    EXPECT_EQ(parseJson("\"\xF4\x8F\xBF\xBF\xEE\x80\x80\xED\x9F\xBF\"").toString(), units({0xDBFF, 0xDFFF, 0xE000, 0xD7FF}));
}

QByteArray nested(int depth, bool objects)
{
    QByteArray text;
    for (int i = 0; i < depth; ++i) {
        text += objects ? "{\"a\":" : "[";
    }
    text += "1";
    for (int i = 0; i < depth; ++i) {
        text += objects ? "}" : "]";
    }
    return text;
}

TEST(JsonParser, NestingCapIs512)
{
    for (const bool objects : {false, true}) {
        SCOPED_TRACE(objects ? "objects" : "arrays");
        const JsonValue deep = parseJson(nested(512, objects));
        const JsonValue* v = &deep;
        int depth = 0;
        while (v->isArray() || v->isObject()) {
            v = v->isArray() ? &(*v)[0] : &(*v)[QStringLiteral("a")];
            ++depth;
        }
        EXPECT_EQ(depth, 512);
        EXPECT_EQ(v->toInt(), 1);
        EXPECT_THROW((void)parseJson(nested(513, objects)), FormatError);
        EXPECT_THROW((void)parseJson(nested(100000, objects)), FormatError);
    }
    // Depth counts arrays and objects alike; empty ones count too.
    EXPECT_NO_THROW((void)parseJson("[{\"a\":[]}]", {.maxDepth = 3}));
    EXPECT_THROW((void)parseJson("[{\"a\":[[]]}]", {.maxDepth = 3}), FormatError);
    EXPECT_NO_THROW((void)parseJson("[[1],[2],[3]]", {.maxDepth = 2}));
}

TEST(JsonParser, LargeObjectParsesAndLooksUp)
{
    constexpr int count = 50000;
    QByteArray text = "{";
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            text += ',';
        }
        text += "\"key" + QByteArray::number(i) + "\":" + QByteArray::number(i);
    }
    text += "}";
    const JsonValue value = parseJson(text);
    const JsonObject& object = value.toObject();
    ASSERT_EQ(object.size(), count);
    EXPECT_EQ(object.begin()->key, QStringLiteral("key0"));
    EXPECT_EQ((object.end() - 1)->key, QStringLiteral("key49999"));
    for (int i = 0; i < count; i += 997) {
        ASSERT_EQ(object[QStringLiteral("key%1").arg(i)].toInt(-1), i);
    }
    EXPECT_FALSE(object.contains(QStringLiteral("key50000")));

    // The same key repeated collapses to one entry holding the last value.
    QByteArray repeated = "{";
    for (int i = 0; i < count; ++i) {
        repeated += (i > 0 ? ",\"k\":" : "\"k\":") + QByteArray::number(i);
    }
    repeated += "}";
    const JsonValue one = parseJson(repeated);
    ASSERT_EQ(one.toObject().size(), 1);
    EXPECT_EQ(one[QStringLiteral("k")].toInt(), count - 1);
}

struct AsyncOutcome {
    std::optional<JsonValue> value;
    QString error;
};

// QCoro::waitFor loses exceptions, so the failure comes back as data.
QCoro::Task<AsyncOutcome> parseCaught(QByteArray text, JsonParseOptions options)
{
    AsyncOutcome outcome;
    try {
        outcome.value = co_await parseJsonAsync(std::move(text), options);
    } catch (const FormatError& error) {
        outcome.error = error.toString();
    }
    co_return outcome;
}

QByteArray bigArray(qsizetype minimumSize)
{
    QByteArray text = "[";
    int i = 0;
    while (text.size() < minimumSize) {
        text += (i > 0 ? "," : "") + QByteArray::number(i) + ".5";
        ++i;
    }
    text += "]";
    return text;
}

TEST(JsonParser, AsyncParsesSmallAndLargeBodies)
{
    const AsyncOutcome small = QCoro::waitFor(parseCaught("{\"a\":[1]}", {}));
    ASSERT_TRUE(small.value.has_value());
    EXPECT_EQ((*small.value)[QStringLiteral("a")][0].toInt(), 1);

    const QByteArray big = bigArray(kJsonWorkerThreshold + 1);
    ASSERT_GT(big.size(), kJsonWorkerThreshold);
    const AsyncOutcome large = QCoro::waitFor(parseCaught(big, {}));
    ASSERT_TRUE(large.value.has_value());
    EXPECT_TRUE(*large.value == parseJson(big));
    EXPECT_EQ((*large.value)[1].toDouble(), 1.5);
}

TEST(JsonParser, AsyncReportsFormatErrorsFromBothPaths)
{
    const AsyncOutcome small = QCoro::waitFor(parseCaught("[1,", {}));
    EXPECT_FALSE(small.value.has_value());
    EXPECT_TRUE(small.error.startsWith(QStringLiteral("FormatException: "))) << small.error.toStdString();

    QByteArray big = bigArray(kJsonWorkerThreshold + 10);
    big.chop(1); // unterminated
    const AsyncOutcome large = QCoro::waitFor(parseCaught(big, {}));
    EXPECT_FALSE(large.value.has_value());
    EXPECT_TRUE(large.error.startsWith(QStringLiteral("FormatException: Unexpected end of input")))
        << large.error.toStdString();

    // Options reach the worker too.
    QByteArray lenient = "[\"\xFF\"," + bigArray(kJsonWorkerThreshold) + "]";
    const AsyncOutcome strictOutcome = QCoro::waitFor(parseCaught(lenient, {}));
    EXPECT_FALSE(strictOutcome.value.has_value());
    const AsyncOutcome lenientOutcome = QCoro::waitFor(parseCaught(lenient, {.text = JsonTextMode::Lenient}));
    ASSERT_TRUE(lenientOutcome.value.has_value());
    EXPECT_EQ((*lenientOutcome.value)[0].toString(), units({0xFFFD}));
}

} // namespace
} // namespace vesk
