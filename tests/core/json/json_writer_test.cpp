#include "core/json/json_parser.h"
#include "core/json/json_writer.h"

#include "core/util/errors.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace vesk {
namespace {

struct TextCase {
    const char* input;
    const char* output;
};

TEST(JsonWriter, WritesBackWhatWasRead)
{
    const TextCase cases[] = {
        {R"({"b":1.0,"a":1,"a":2})", R"({"b":1.0,"a":2})"},
        {"42.0", "42.0"},
        {"42", "42"},
        {" [ 1 , -0.0 , 0.25 , 1e21 , 1E-7 , 1e20 ] ", "[1,-0.0,0.25,1e+21,1e-7,100000000000000000000.0]"},
        {"9223372036854775808", "9223372036854776000.0"},
        {"[-9223372036854775808,9223372036854775807]", "[-9223372036854775808,9223372036854775807]"},
        {R"("\uD800")", R"("\ud800")"},
        {R"("\uDC00\uD800")", R"("\udc00\ud800")"},
        {R"("a\uD83Db")", R"("a\ud83db")"},
        {R"("\uD83D\uDE00")", "\"\xF0\x9F\x98\x80\""},
        {R"("\u0001\u001F\u007f")", "\"\\u0001\\u001f\x7f\""},
        {R"("\b\t\n\f\r\"\\\/")", R"("\b\t\n\f\r\"\\/")"},
        {R"("\u00e9\u0416\uFFFF")", "\"\xC3\xA9\xD0\x96\xEF\xBF\xBF\""},
        {"\"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\"", "\"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\""},
        {R"({"":{},"x":[[],{}],"n":null,"t":true,"f":false})", R"({"":{},"x":[[],{}],"n":null,"t":true,"f":false})"},
        {"null", "null"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        const JsonValue value = parseJson(QByteArrayView(c.input));
        const QByteArray written = writeJson(value);
        EXPECT_EQ(written.toStdString(), std::string(c.output));
        EXPECT_TRUE(parseJson(written) == value) << "the output reads back to the same value";
        EXPECT_EQ(writeJsonString(value), QString::fromUtf8(written));
    }
}

TEST(JsonWriter, KeepsInsertionOrder)
{
    JsonObject object;
    object.insert(QStringLiteral("z"), 1);
    object.insert(QStringLiteral("a"), 2);
    object.insert(QStringLiteral("m"), JsonArray{JsonObject{{QStringLiteral("y"), 1}, {QStringLiteral("b"), 2}}});
    object.insert(QStringLiteral("z"), 3);
    EXPECT_EQ(writeJson(JsonValue(object)), QByteArray(R"({"z":3,"a":2,"m":[{"y":1,"b":2}]})"));
}

TEST(JsonWriter, RefusesNonFiniteNumbers)
{
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double v : values) {
        EXPECT_THROW((void)formatJsonNumber(v), ArgumentError);
        EXPECT_THROW((void)writeJson(JsonValue(JsonArray{1, JsonObject{{QStringLiteral("x"), v}}})), ArgumentError);
    }
    // "1e400" reads as infinity and so cannot be written back.
    EXPECT_THROW((void)writeJson(parseJson("1e400")), ArgumentError);
}

struct NumberCase {
    double value;
    const char* text;
};

TEST(JsonWriter, FormatsNumbersInEcmaScriptLayout)
{
    const NumberCase cases[] = {
        {42.0, "42.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.25, "0.25"},
        {0.1, "0.1"},
        {-1.5, "-1.5"},
        {100.0, "100.0"},
        {123.456, "123.456"},
        {9007199254740992.0, "9007199254740992.0"},
        {1e20, "100000000000000000000.0"},
        {1.2345678901234568e20, "123456789012345680000.0"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {1.5e300, "1.5e+300"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {1e-6, "0.000001"},
        {1.25e-6, "0.00000125"},
        {1e-7, "1e-7"},
        {-1.5e-7, "-1.5e-7"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {0.30000000000000004, "0.30000000000000004"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatJsonNumber(c.value), QLatin1String(c.text));
        EXPECT_EQ(writeJson(JsonValue(c.value)), QByteArray(c.text));
    }
}

// Python's repr gives the shortest round-trip digits independently of our
// to_chars; the script lays them out by ECMAScript's rules.
constexpr char kNumberOracle[] = R"PY(
import struct, sys
def layout(x):
    if x == 0:
        return "-0.0" if str(x).startswith("-") else "0.0"
    sign = "-" if x < 0 else ""
    r = repr(abs(x))
    mant, _, exp = r.partition("e")
    exp = int(exp) if exp else 0
    if "." in mant:
        ip, fp = mant.split(".")
    else:
        ip, fp = mant, ""
    digits = (ip + fp).lstrip("0")
    lead = len(ip + fp) - len((ip + fp).lstrip("0"))
    n = len(ip) + exp - lead
    digits = digits.rstrip("0") or "0"
    k = len(digits)
    if k <= n <= 21:
        s = digits + "0" * (n - k) + ".0"
    elif 0 < n <= 21:
        s = digits[:n] + "." + digits[n:]
    elif -6 < n <= 0:
        s = "0." + "0" * (-n) + digits
    else:
        e = n - 1
        s = digits[0] + ("." + digits[1:] if k > 1 else "") + "e" + ("-" if e < 0 else "+") + str(abs(e))
    return sign + s
for line in sys.stdin:
    bits = int(line, 16)
    print(layout(struct.unpack("<d", struct.pack("<Q", bits))[0]))
)PY";

TEST(JsonWriter, NumberLayoutMatchesPythonOracle)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python)) {
        GTEST_SKIP() << "no /usr/bin/python3";
    }
    std::mt19937_64 random(20240611);
    std::vector<double> values;
    // Random bit patterns cover all exponents; scaled integers and short
    // decimals cover the fixed layouts around the switch points.
    while (values.size() < 3000) {
        const double v = std::bit_cast<double>(random());
        if (std::isfinite(v)) {
            values.push_back(v);
        }
    }
    for (int e = -330; e <= 310; ++e) {
        values.push_back(std::pow(10.0, e));
        values.push_back(-1.5 * std::pow(10.0, e));
        values.push_back(static_cast<double>(random() % 1000000) * std::pow(10.0, e));
    }
    for (int i = 0; i < 500; ++i) {
        values.push_back(static_cast<double>(static_cast<std::int64_t>(random() >> (random() % 64))));
    }
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }), values.end());

    QByteArray input;
    for (const double v : values) {
        input += QByteArray::number(static_cast<qulonglong>(std::bit_cast<std::uint64_t>(v)), 16) + '\n';
    }
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(kNumberOracle)});
    ASSERT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QList<QByteArray> expected = process.readAllStandardOutput().split('\n');
    ASSERT_GE(expected.size(), static_cast<qsizetype>(values.size()));
    int mismatches = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QString ours = formatJsonNumber(values[i]);
        const QString theirs = QString::fromLatin1(expected[static_cast<qsizetype>(i)]);
        if (ours != theirs && ++mismatches <= 10) {
            ADD_FAILURE() << "value bits " << std::hex << std::bit_cast<std::uint64_t>(values[i]) << ": ours "
                          << ours.toStdString() << ", oracle " << theirs.toStdString();
        }
        // Every form reads back to the same double through our parser.
        const JsonValue back = parseJson(ours.toLatin1());
        if (!(back.toDouble() == values[i]) || !back.isDouble()) {
            ADD_FAILURE() << "does not read back: " << ours.toStdString();
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace vesk
