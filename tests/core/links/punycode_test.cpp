#include "core/links/punycode.h"
#include "core/links/web_links.h"

#include <gtest/gtest.h>

namespace vesk::links {
namespace {

struct Sample {
    const char* name;
    const char16_t* text;
    const char* encoded;
};

// RFC 3492, section 7.1; the RFC shows case flags, so compare ignoring case.
const Sample kRfcSamples[] = {
    {"A Arabic (Egyptian)",
     u"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A\u061F",
     "egbpdaj6bu4bxfgehfvwxn"},
    {"B Chinese (simplified)", u"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
    {"C Chinese (traditional)", u"\u4ED6\u5011\u7232\u4EC0\u9EBD\u4E0D\u8AAA\u4E2D\u6587",
     "ihqwctvzc91f659drss3x8bo0yb"},
    {"D Czech", u"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky", "Proprostnemluvesky-uyb24dma41a"},
    {"G Japanese",
     u"\u306A\u305C\u307F\u3093\u306A\u65E5\u672C\u8A9E\u3092\u8A71\u3057\u3066\u304F\u308C\u306A\u3044\u306E\u304B",
     "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},
    {"I Russian (Cyrillic)",
     u"\u043F\u043E\u0447\u0435\u043C\u0443\u0436\u0435\u043E\u043D\u0438\u043D\u0435\u0433\u043E\u0432\u043E\u0440"
     u"\u044F\u0442\u043F\u043E\u0440\u0443\u0441\u0441\u043A\u0438",
     "b1abfaaepdrnnbgefbaDotcwatmq2g4l"},
    {"J Spanish", u"Porqu\u00E9nopuedensimplementehablarenEspa\u00F1ol", "PorqunopuedensimplementehablarenEspaol-fmd56a"},
    {"L 3<nen>B<gumi><kinpachi><sensei>", u"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
    {"P Maji<de>Koi<suru>5<byou><mae>", u"Maji\u3067Koi\u3059\u308B5\u79D2\u524D", "MajiKoi5-783gue6qz075azm5e"},
    {"Q <pafii>de<runba>", u"\u30D1\u30D5\u30A3\u30FCde\u30EB\u30F3\u30D0", "de-jg4avhby1noc0d"},
};

TEST(Punycode, EncodesTheRfcSamples)
{
    for (const Sample& sample : kRfcSamples) {
        SCOPED_TRACE(sample.name);
        const std::optional<QString> encoded = punycodeEncode(QString::fromUtf16(sample.text));
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(encoded->compare(QString::fromLatin1(sample.encoded), Qt::CaseInsensitive), 0)
            << encoded->toStdString();
        // The label form lower-cases first, so it is all lower case.
        EXPECT_EQ(punycodeLabel(QString::fromUtf16(sample.text)),
                  QStringLiteral("xn--") + QString::fromLatin1(sample.encoded).toLower());
    }
}

TEST(Punycode, AsciiOnlyEndsWithTheDelimiterAndEmptyStaysEmpty)
{
    EXPECT_EQ(punycodeEncode(u"abc"), QStringLiteral("abc-"));
    EXPECT_EQ(punycodeEncode(u""), QString());
}

TEST(Punycode, CodePointsAboveTheBmpAndLoneSurrogates)
{
    // U+1F600 as a surrogate pair is one code point.
    EXPECT_EQ(punycodeEncode(u"\U0001F600"), QStringLiteral("e28h"));
    EXPECT_FALSE(punycodeEncode(QString(QChar(0xD800))).has_value());
}

TEST(Punycode, LabelIsLowerCasedAndPrefixed)
{
    EXPECT_EQ(punycodeLabel(u"\u041F\u0420\u0418\u041C\u0415\u0420"), QStringLiteral("xn--e1afmkfd"));
    EXPECT_EQ(punycodeLabel(u"\u0440\u0444"), QStringLiteral("xn--p1ai"));
}

} // namespace
} // namespace vesk::links
