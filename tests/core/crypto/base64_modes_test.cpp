// The encryption layer's four ways of reading base64, on one decoder.
#include "core/api/manifest/base64url.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace vesk {
namespace {

// What each mode makes of one text: bytes as hex, or the failure's message.
struct ModeCase {
    const char16_t* text;
    const char* strict;   // hex, or "!message"
    const char* tolerant; // hex ("" for no bytes)
    const char* loose;    // hex, or "!message"
};

const ModeCase kCases[] = {
    {u"AQID", "010203", "010203", "010203"},
    {u"  AQID\t", "010203", "010203", "010203"},  // trimmed
    {u"AQ", "01", "01", "01"},
    {u"AQ==", "!invalid base64url", "01", "01"},  // padding only where it is allowed
    {u"AQ=", "!invalid base64url", "01", "01"},
    {u"-_8", "fbff", "fbff", "fbff"},
    {u"+/8", "!invalid base64url", "fbff", "fbff"}, // the standard alphabet
    {u"+/8=", "!invalid base64url", "fbff", "fbff"},
    {u"AR", "!invalid base64url", "01", "01"},      // spare bits set
    {u"", "!invalid base64url", "", ""},
    {u"   ", "!invalid base64url", "", ""},
    {u"A", "!invalid base64url", "", "!Invalid padding character"},
    {u"A*BC", "!invalid base64url", "", "!Invalid character at position 1"},
    {u"A=BC", "!invalid base64url", "", "!Invalid character at position 1"},
    {u"\u0436AAA", "!invalid base64url", "", "!Invalid character at position 0"},
};

QByteArray outcome(const std::function<QByteArray()>& decode)
{
    try {
        return decode().toHex();
    } catch (const FormatError& error) {
        return "!" + error.message().toUtf8();
    }
}

TEST(Base64Modes, StrictTolerantAndLooseAsTheirFormatsRead)
{
    for (const ModeCase& c : kCases) {
        const QStringView text(c.text);
        SCOPED_TRACE(text.toString().toStdString());
        EXPECT_EQ(outcome([&] { return b64decodeStrict(text); }), QByteArray(c.strict));
        EXPECT_EQ(b64decodeTolerant(text).toHex(), QByteArray(c.tolerant));
        EXPECT_EQ(outcome([&] { return b64decodeLoose(text); }), QByteArray(c.loose));
    }
}

TEST(Base64Modes, StrictReadsBackExactlyWhatB64WritesForEveryLength)
{
    SeededRandom random(64);
    for (qsizetype length = 0; length < 70; ++length) {
        const QByteArray bytes = random.bytes(length);
        const QString text = b64(bytes);
        if (length == 0) {
            EXPECT_THROW(static_cast<void>(b64decodeStrict(text)), FormatError); // empty is refused
            continue;
        }
        EXPECT_EQ(b64decodeStrict(text), bytes);
        EXPECT_EQ(b64decodeStrict(QStringLiteral(" ") + text + QStringLiteral("\n")), bytes);
        EXPECT_EQ(b64decodeStrictExact(text, length), std::optional<QByteArray>(bytes));
        EXPECT_EQ(b64decodeStrictExact(text, length + 1), std::nullopt);
        EXPECT_EQ(b64decodeTolerant(text), bytes);
        EXPECT_EQ(b64decodeLoose(QString::fromLatin1(bytes.toBase64())), bytes); // padded standard form
    }
    EXPECT_EQ(b64decodeStrictExact(u"AQ==", 1), std::nullopt);
    EXPECT_EQ(b64decodeStrictExact(u"AR", 1), std::nullopt);
}

TEST(Base64Modes, TheRouteManifestDecoderKeepsItsOwnMessages)
{
    const struct {
        const char16_t* text;
        qsizetype maxBytes;
        const char* expected;
    } cases[] = {
        {u"AQID", 3, "010203"},
        {u"AQID", 2, "!Invalid base64url"},
        {u"AQ==", 10, "!Non-canonical base64url"},
        {u"", 10, "!Non-canonical base64url"},
        {u"AR", 10, "!Invalid base64url"},
        {u"A*BC", 10, "!Invalid character at position 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome([&] { return decodeB64(c.text, c.maxBytes); }), QByteArray(c.expected))
            << QStringView(c.text).toString().toStdString();
    }
}

} // namespace
} // namespace vesk
