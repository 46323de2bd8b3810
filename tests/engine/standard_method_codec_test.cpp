#include "channel_test_support.h"
#include "engine/standard_method_codec.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::fromHex;

TEST(StandardMethodCodec, MethodCallIsNameThenArgument)
{
    const auto bytes = StandardMethodCodec::encodeMethodCall({QStringLiteral("setDarkMode"), true});
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->toHex(), QByteArray("200b") + QByteArray("setDarkMode").toHex() + "02");

    const auto call = StandardMethodCodec::decodeMethodCall(*bytes);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->method, QStringLiteral("setDarkMode"));
    EXPECT_EQ(call->arguments, QVariant(true));
}

TEST(StandardMethodCodec, MethodCallWithoutArgumentCarriesNull)
{
    const auto bytes = StandardMethodCodec::encodeMethodCall({QStringLiteral("getInfo"), {}});
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->toHex(), QByteArray("2007") + QByteArray("getInfo").toHex() + "00");
    const auto call = StandardMethodCodec::decodeMethodCall(*bytes);
    ASSERT_TRUE(call.has_value());
    EXPECT_FALSE(call->arguments.isValid());
}

TEST(StandardMethodCodec, MethodCallRefusesArgumentsOutsideTheValueSet)
{
    EXPECT_FALSE(StandardMethodCodec::encodeMethodCall({QStringLiteral("m"), QVariant::fromValue(1u)}).has_value());
}

TEST(StandardMethodCodec, MalformedMethodCallsAreRefused)
{
    for (const char* hex : {"", "00", "1001000000", "200161", "20016100" "00", "2001ff00"}) {
        EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(fromHex(hex)).has_value()) << hex;
    }
}

TEST(StandardMethodCodec, SuccessEnvelopeBytes)
{
    const auto bytes = StandardMethodCodec::encodeSuccessEnvelope(QVariant::fromValue(qint64{161}));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->toHex(), QByteArray("0011a100000000000000"));

    const auto response = StandardMethodCodec::decodeEnvelope(*bytes);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->kind, MethodResponse::Kind::Success);
    EXPECT_EQ(response->value.metaType(), QMetaType::fromType<qint64>());
    EXPECT_EQ(response->value.toLongLong(), 161);
}

TEST(StandardMethodCodec, ErrorEnvelopeBytesWithNullDetails)
{
    const auto bytes = StandardMethodCodec::encodeErrorEnvelope(QStringLiteral("invalid_argument"),
                                                                QStringLiteral("Expected a boolean dark mode"));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->toHex(), QByteArray("012010") + QByteArray("invalid_argument").toHex() + "201c"
                                  + QByteArray("Expected a boolean dark mode").toHex() + "00");

    const auto response = StandardMethodCodec::decodeEnvelope(*bytes);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->kind, MethodResponse::Kind::Error);
    EXPECT_EQ(response->errorCode, QStringLiteral("invalid_argument"));
    EXPECT_EQ(response->errorMessage, QStringLiteral("Expected a boolean dark mode"));
    EXPECT_FALSE(response->errorDetails.isValid());
}

TEST(StandardMethodCodec, ErrorEnvelopeKeepsDetails)
{
    const QVariantMap details{{QStringLiteral("attempt"), 2}};
    const auto bytes = StandardMethodCodec::encodeErrorEnvelope(QStringLiteral("c"), QStringLiteral("m"), details);
    ASSERT_TRUE(bytes.has_value());
    const auto response = StandardMethodCodec::decodeEnvelope(*bytes);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->errorDetails, QVariant(details));
}

TEST(StandardMethodCodec, NotImplementedIsTheEmptyReply)
{
    EXPECT_TRUE(StandardMethodCodec::encodeNotImplementedEnvelope().isEmpty());
    const auto response = StandardMethodCodec::decodeEnvelope(QByteArray());
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->kind, MethodResponse::Kind::NotImplemented);
}

TEST(StandardMethodCodec, MalformedEnvelopesAreRefused)
{
    for (const char* hex : {"02", "00", "0000" "00", "01", "0120016300", "012001632001", "01200163200164", "0110010000002001" "6300",
                            "0120016320016400" "00"}) {
        EXPECT_FALSE(StandardMethodCodec::decodeEnvelope(fromHex(hex)).has_value()) << hex;
    }
}

} // namespace
} // namespace vesk
