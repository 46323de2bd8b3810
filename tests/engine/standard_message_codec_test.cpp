#include "channel_test_support.h"
#include "engine/standard_message_codec.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk {
namespace {

using test::fromHex;

struct ByteCase {
    const char* name;
    QVariant value;
    const char* hex;
};

QVariant int32(qint32 value)
{
    return QVariant::fromValue(value);
}

QVariant int64(qint64 value)
{
    return QVariant::fromValue(value);
}

std::vector<ByteCase> byteCases()
{
    return {
        {"null", QVariant(), "00"},
        {"nullptr", QVariant::fromValue(nullptr), "00"},
        {"false", QVariant(false), "01"},
        {"true", QVariant(true), "02"},
        {"int32_one", int32(1), "1001000000"},
        {"int32_negative", int32(-2), "10feffffff"},
        {"int32_byte_order", int32(0x12345678), "1078563412"},
        {"int32_min", int32(std::numeric_limits<qint32>::min()), "1000000080"},
        {"int64_small_stays_int64", int64(161), "11a100000000000000"},
        {"int64_negative", int64(-1), "11ffffffffffffffff"},
        {"int64_byte_order", int64(0x0102030405060708LL), "110807060504030201"},
        {"double", QVariant(1.5), "12000000000000f83f"},
        {"double_negative_zero", QVariant(-0.0), "120000000000000080"},
        {"double_whole_stays_double", QVariant(2.0), "120000000000000040"},
        {"string_empty", QVariant(QString()), "2000"},
        {"string_cyrillic_utf8", QVariant(QStringLiteral("Ая")), "2004d090d18f"},
        {"bytes", QVariant(QByteArray::fromHex("00ff")), "210200ff"},
        {"bytes_empty", QVariant(QByteArray()), "2100"},
        {"int32_list", QVariant::fromValue(QList<qint32>{1, -1}), "300201000000ffffffff"},
        {"int32_list_empty", QVariant::fromValue(QList<qint32>{}), "3000"},
        {"int64_list", QVariant::fromValue(QList<qint64>{161}), "3101a100000000000000"},
        {"double_list", QVariant::fromValue(QList<double>{0.5}), "3201000000000000e03f"},
        {"list", QVariant(QVariantList{int32(7), QStringLiteral("a"), QVariant()}), "400310070000002001" "6100"},
        {"list_nested", QVariant(QVariantList{QVariantList{}}), "40014000"},
        {"map_keys_ascending",
         QVariant(QVariantMap{{QStringLiteral("b"), true}, {QStringLiteral("a"), int64(2)}}),
         "410201611102000000000000000162" "02"},
        {"map_empty", QVariant(QVariantMap{}), "4100"},
    };
}

void PrintTo(const ByteCase& value, std::ostream* out)
{
    *out << value.name;
}

class CodecBytes : public ::testing::TestWithParam<ByteCase> { };

TEST_P(CodecBytes, EncodesToExactBytes)
{
    const auto encoded = StandardMessageCodec::encode(GetParam().value);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(encoded->toHex(), fromHex(GetParam().hex).toHex());
}

TEST_P(CodecBytes, DecodesBackWithItsType)
{
    const auto decoded = StandardMessageCodec::decode(fromHex(GetParam().hex));
    ASSERT_TRUE(decoded.has_value());
    if (StandardMessageCodec::isNull(GetParam().value)) {
        EXPECT_FALSE(decoded->isValid());
        return;
    }
    EXPECT_EQ(decoded->metaType(), GetParam().value.metaType()) << decoded->metaType().name();
    EXPECT_EQ(*decoded, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(ChannelValue, CodecBytes, ::testing::ValuesIn(byteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StandardMessageCodec, LongStringHasTwoByteSize)
{
    const QString text(200, u'x');
    const auto encoded = StandardMessageCodec::encode(text);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(encoded->left(3).toHex(), QByteArray("20c801"));
    EXPECT_EQ(encoded->size(), 203);
    EXPECT_EQ(StandardMessageCodec::decode(*encoded), QVariant(text));
}

TEST(StandardMessageCodec, NaNKeepsItsBits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto encoded = StandardMessageCodec::encode(nan);
    ASSERT_TRUE(encoded.has_value());
    const auto decoded = StandardMessageCodec::decode(*encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(std::isnan(decoded->toDouble()));
}

TEST(StandardMessageCodec, NestedMapInListRoundTrips)
{
    const QVariant value(QVariantList{
        QVariantMap{{QStringLiteral("path"), QStringLiteral("/tmp/ё.wav")},
                    {QStringLiteral("sizes"), QVariant::fromValue(QList<qint64>{1, 1LL << 40})}},
        QVariant::fromValue(QList<double>{0.25, -3.0})});
    const auto encoded = StandardMessageCodec::encode(value);
    ASSERT_TRUE(encoded.has_value());
    const auto decoded = StandardMessageCodec::decode(*encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, value);
    const QVariant sizes = decoded->toList().at(0).toMap().value(QStringLiteral("sizes"));
    EXPECT_EQ(sizes.metaType(), QMetaType::fromType<QList<qint64>>());
}

struct RefusedValue {
    const char* name;
    QVariant value;
};

void PrintTo(const RefusedValue& value, std::ostream* out)
{
    *out << value.name;
}

class CodecRefusesValue : public ::testing::TestWithParam<RefusedValue> { };

TEST_P(CodecRefusesValue, OutsideTheValueSet)
{
    EXPECT_FALSE(StandardMessageCodec::encode(GetParam().value).has_value());
    QByteArray out("keep");
    EXPECT_FALSE(StandardMessageCodec::writeValue(out, GetParam().value));
    EXPECT_EQ(out, QByteArray("keep")) << "a refused value leaves no partial bytes";
}

INSTANTIATE_TEST_SUITE_P(
    ChannelValue, CodecRefusesValue,
    ::testing::Values(RefusedValue{"string_list", QVariant(QStringList{QStringLiteral("a")})},
                      RefusedValue{"unsigned_int", QVariant::fromValue(1u)},
                      RefusedValue{"unsigned_int64", QVariant::fromValue(quint64{1})},
                      RefusedValue{"float", QVariant::fromValue(1.5f)},
                      RefusedValue{"date_time", QVariant(QDateTime::fromSecsSinceEpoch(0))},
                      RefusedValue{"hash", QVariant(QVariantHash{{QStringLiteral("a"), 1}})},
                      RefusedValue{"nested_in_list", QVariant(QVariantList{1, QVariant::fromValue(2u)})},
                      RefusedValue{"nested_in_map",
                                   QVariant(QVariantMap{{QStringLiteral("a"), QVariant::fromValue(1.5f)}})}),
    [](const auto& info) { return std::string(info.param.name); });

QVariant nestedLists(int depth)
{
    QVariant value = QVariantList{};
    for (int i = 1; i < depth; ++i) {
        value = QVariantList{value};
    }
    return value;
}

QByteArray nestedListBytes(int depth)
{
    QByteArray bytes;
    for (int i = 1; i < depth; ++i) {
        bytes.append("\x40\x01", 2);
    }
    bytes.append("\x40\x00", 2);
    return bytes;
}

TEST(StandardMessageCodec, NestingUpToTheCapWorksBothWays)
{
    EXPECT_TRUE(StandardMessageCodec::encode(nestedLists(StandardMessageCodec::kMaxDepth)).has_value());
    EXPECT_TRUE(StandardMessageCodec::decode(nestedListBytes(StandardMessageCodec::kMaxDepth)).has_value());
}

TEST(StandardMessageCodec, NestingBeyondTheCapIsRefusedBothWays)
{
    EXPECT_FALSE(StandardMessageCodec::encode(nestedLists(StandardMessageCodec::kMaxDepth + 1)).has_value());
    EXPECT_FALSE(StandardMessageCodec::decode(nestedListBytes(StandardMessageCodec::kMaxDepth + 1)).has_value());
}

struct MalformedCase {
    const char* name;
    const char* hex;
};

void PrintTo(const MalformedCase& value, std::ostream* out)
{
    *out << value.name;
}

class CodecRefusesBytes : public ::testing::TestWithParam<MalformedCase> { };

TEST_P(CodecRefusesBytes, Malformed)
{
    EXPECT_FALSE(StandardMessageCodec::decode(fromHex(GetParam().hex)).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    ChannelBytes, CodecRefusesBytes,
    ::testing::Values(MalformedCase{"empty", ""}, MalformedCase{"unknown_tag", "7f"},
                      MalformedCase{"trailing_byte", "0000"}, MalformedCase{"int32_truncated", "10010000"},
                      MalformedCase{"int64_truncated", "11a1000000000000"},
                      MalformedCase{"double_truncated", "12000000"},
                      MalformedCase{"string_size_past_end", "200561"},
                      MalformedCase{"string_invalid_utf8", "2002c328"},
                      MalformedCase{"string_lone_continuation", "200180"},
                      MalformedCase{"varint_unterminated", "2080"},
                      MalformedCase{"varint_six_bytes", "2080808080" "8001"},
                      MalformedCase{"varint_not_shortest", "208000"},
                      MalformedCase{"size_above_int32_max", "2080808080" "08"},
                      MalformedCase{"int32_list_count_past_end", "300201000000"},
                      MalformedCase{"list_count_past_end", "400500"},
                      MalformedCase{"list_element_malformed", "40017f"},
                      MalformedCase{"map_key_missing", "4101"},
                      MalformedCase{"map_value_missing", "41010161"},
                      MalformedCase{"map_key_invalid_utf8", "410101ff00"},
                      MalformedCase{"huge_list_count", "40ffffffff07"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StandardMessageCodec, ReadValueAdvancesPastOneValue)
{
    const QByteArray bytes = fromHex("0210070000002001" "61");
    qsizetype pos = 0;
    EXPECT_EQ(StandardMessageCodec::readValue(bytes, pos), QVariant(true));
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(StandardMessageCodec::readValue(bytes, pos), QVariant::fromValue(qint32{7}));
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(StandardMessageCodec::readValue(bytes, pos), QVariant(QStringLiteral("a")));
    EXPECT_EQ(pos, bytes.size());
    EXPECT_FALSE(StandardMessageCodec::readValue(bytes, pos).has_value());
}

} // namespace
} // namespace vesk
