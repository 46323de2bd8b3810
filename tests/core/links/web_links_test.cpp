#include "core/links/web_links.h"

#include <gtest/gtest.h>

namespace vesk::links {
namespace {

struct TextRow {
    const char16_t* input;
    const char16_t* expected; // nullptr: none
};

void checkRows(const TextRow* begin, const TextRow* end, std::optional<QString> (*fn)(QStringView))
{
    for (const TextRow* row = begin; row != end; ++row) {
        const QString input = QString::fromUtf16(row->input);
        SCOPED_TRACE(input.toStdString());
        const std::optional<QString> got = fn(input);
        if (row->expected == nullptr) {
            EXPECT_FALSE(got.has_value()) << got.value_or(QString()).toStdString();
        } else {
            EXPECT_EQ(got, QString::fromUtf16(row->expected));
        }
    }
}

TEST(StripContentLinkPunctuation, Table)
{
    const TextRow rows[] = {
        {u"  (https://example.com/a).  ", u"https://example.com/a"},
        {u"https://en.example.org/wiki/Foo_(bar)", u"https://en.example.org/wiki/Foo_(bar)"},
        {u"(https://en.example.org/wiki/Foo_(bar))", u"https://en.example.org/wiki/Foo_(bar)"},
        {u"\u00ABexample.com\u00BB,", u"example.com"},
        {u"[<'\"x.com\"'>]", u"x.com\"'>"},
        {u"x.com.)", u"x.com."},
        {u"x.com))", u"x.com"},
        {u"{x.com}!?;:", u"x.com"},
        {u"...", u""},
        {u"", u""},
    };
    for (const TextRow& row : rows) {
        const QString input = QString::fromUtf16(row.input);
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(stripContentLinkPunctuation(input), QString::fromUtf16(row.expected));
    }
}

TEST(NormalizeExternalWebUrl, Table)
{
    const TextRow rows[] = {
        {u"example.com/path?q=1#f", u"https://example.com/path?q=1#f"},
        {u"//example.com/x", u"https://example.com/x"},
        {u"HTTP://Example.COM/", u"http://example.com/"},
        {u"https://example.com:443/a", u"https://example.com/a"},
        {u"http://example.com:80/a", u"http://example.com/a"},
        {u"https://example.com.", u"https://example.com"},
        {u"(see https://example.com/a).", nullptr},
        {u"(https://example.com/a).", u"https://example.com/a"},
        {u"\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444/\u043F\u0443\u0442\u044C",
         u"https://xn--e1afmkfd.xn--p1ai/%D0%BF%D1%83%D1%82%D1%8C"},
        {u"https://%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80.%D1%80%D1%84/", u"https://xn--e1afmkfd.xn--p1ai/"},
        {u"https://xn--e1afmkfd.xn--p1ai/", u"https://xn--e1afmkfd.xn--p1ai/"},
        // Unsafe or unsupported.
        {u"https://user:pass@example.com/", nullptr},
        {u"https://user@example.com/", nullptr},
        {u"https://example.com\\@evil.com/", nullptr},
        {u"https://example.com:8443/", nullptr},
        {u"http://example.com:443/", nullptr},
        {u"https://example.com:/", nullptr},
        {u"https://example.com:99999/", nullptr},
        {u"example.com:8080/x", nullptr},
        {u"https://127.0.0.1/", nullptr},
        {u"https://[::1]/", nullptr},
        {u"https://[2001:db8::1]:443/", nullptr},
        {u"https://0x7f.0.0.1/", nullptr},
        {u"https://1.0x7f/", nullptr},
        {u"https://example.0x/", nullptr},
        {u"https://2130706433/", nullptr},
        {u"https://127.1/", nullptr},
        {u"https://0177.0.0.1/", nullptr},
        {u"https://%31%32%37.0.0.1/", nullptr},
        {u"https://localhost/", nullptr},
        {u"https://LOCALHOST./", nullptr},
        {u"https://a.localhost/", nullptr},
        {u"https://printer.local/", nullptr},
        {u"https://db.internal/", nullptr},
        {u"https://\uFF11\uFF12\uFF17.0.0.1/", nullptr},
        {u"https://example\u3002com/", nullptr},
        {u"ftp://example.com/", nullptr},
        {u"javascript:alert(1)", nullptr},
        {u"file:///etc/passwd", nullptr},
        {u"https://example.com/a b", nullptr},
        {u"https://exa\tmple.com/", nullptr},
        {u"https://\U0001F600.com/", nullptr},
        {u"https://example.com/%zz", nullptr},
        {u"https://ex%ZZample.com/", nullptr},
        {u"https://%FF.com/", nullptr},
        {u"https://example..com/", nullptr},
        {u"https://-example.com/", nullptr},
        {u"https://example-.com/", nullptr},
        {u"https://example.c/", nullptr},
        {u"https://example/", nullptr},
        {u"https://exa_mple.com/", nullptr},
        {u"", nullptr},
        {u"https://", nullptr},
    };
    checkRows(std::begin(rows), std::end(rows), &normalizeExternalWebUrl);
}

TEST(NormalizeExternalWebUrl, HostLengthLimit)
{
    // 63 + 1 + 63 + 1 + 63 + 1 + 61 = 253 characters.
    const QString label63(63, QLatin1Char('a'));
    const QString host253 = label63 + QLatin1Char('.') + label63 + QLatin1Char('.') + label63 + QLatin1Char('.')
                            + QString(61, QLatin1Char('b'));
    ASSERT_EQ(host253.size(), 253);
    EXPECT_TRUE(normalizeExternalWebUrl(host253).has_value());
    EXPECT_FALSE(normalizeExternalWebUrl(host253 + QLatin1Char('b')).has_value());
    EXPECT_FALSE(isDomainHost(QString(64, QLatin1Char('a')) + QStringLiteral(".com")));
}

TEST(IsSafeExternalWebUri, Table)
{
    struct Row {
        const char16_t* uri;
        bool safe;
    };
    const Row rows[] = {
        {u"https://example.com/", true},
        {u"http://example.com", true},
        {u"https://EXAMPLE.com:443", true},
        {u"https://\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444/", true},
        {u"https://example.com:444/", false},
        {u"https://u@example.com/", false},
        {u"https://10.0.0.1/", false},
        {u"https://[fe80::1]/", false},
        {u"https://router.0x1/", false},
        {u"https://host.123/", false},
        {u"mailto:a@example.com", false},
        {u"example.com", false},
        {u"wss://example.com/", false},
    };
    for (const Row& row : rows) {
        const QString uri = QString::fromUtf16(row.uri);
        SCOPED_TRACE(uri.toStdString());
        EXPECT_EQ(isSafeExternalWebUri(uri), row.safe);
    }
}

TEST(AsciiDomainHost, Table)
{
    const TextRow rows[] = {
        {u"\u041F\u0420\u0418\u041C\u0415\u0420.\u0420\u0424", u"xn--e1afmkfd.xn--p1ai"},
        {u"b\u00FCcher.example", u"xn--bcher-kva.example"},
        {u"\u4F8B\u3048.jp", u"xn--r8jz45g.jp"},
        {u"Example.COM.", u"example.com"},
        {u"\U0001F600.com", nullptr},
        {u"a\u2603.com", nullptr},
        {u"\u00BF.com", nullptr},
        {u"", nullptr},
        {u"host", nullptr},
    };
    checkRows(std::begin(rows), std::end(rows), &asciiDomainHost);
}

TEST(DecodedWebHost, Table)
{
    const TextRow rows[] = {
        {u"Ex%41mple.com.", u"example.com"},
        {u"example.com..", u"example.com."},
        {u"%", nullptr},
        {u"a%4", nullptr},
        {u"a%C3", nullptr},
        {u"%C3%BC.de", u"\u00FC.de"},
    };
    checkRows(std::begin(rows), std::end(rows), &decodedWebHost);
}

TEST(IsAllowedUnicodeDomainRune, RangeEdges)
{
    struct Row {
        char32_t cp;
        bool allowed;
    };
    const Row rows[] = {
        {0xBF, false},  {0xC0, true},    {0x2AF, true},   {0x2B0, false},  {0x300, true},  {0x36F, true},
        {0x370, true},  {0x52F, true},   {0x530, false},  {0x58F, false},  {0x590, true},  {0x6FF, true},
        {0x700, false}, {0x750, true},   {0x77F, true},   {0x780, false},  {0x900, true},  {0xE7F, true},
        {0xE80, false}, {0x1100, true},  {0x11FF, true},  {0x3000, false}, {0x3040, true}, {0x30FF, true},
        {0x3130, true}, {0x318F, true},  {0x3400, true},  {0x4DBF, true},  {0x4E00, true}, {0x9FFF, true},
        {0xAC00, true}, {0xD7AF, true},  {0xD7B0, false}, {0xFF11, false}, {0x1F600, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<unsigned>(row.cp));
        EXPECT_EQ(isAllowedUnicodeDomainRune(row.cp), row.allowed);
    }
}

TEST(NormalizeExternalContentLink, Table)
{
    const QString local64(64, QLatin1Char('a'));
    const TextRow rows[] = {
        {u"MAILTO:User.Name+tag@Example.com", u"mailto:User.Name+tag@example.com"},
        {u"user@example.com.", u"mailto:user@example.com"},
        {u"user@\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444", u"mailto:user@xn--e1afmkfd.xn--p1ai"},
        {u"a%b@example.com", u"mailto:a%25b@example.com"},
        {u".user@example.com", nullptr},
        {u"user.@example.com", nullptr},
        {u"us..er@example.com", nullptr},
        {u"a@b@example.com", nullptr},
        {u"@example.com", nullptr},
        {u"user@localhost", nullptr},
        {u"us\u00E9r@example.com", nullptr},
        {u"example.com/path/@user", nullptr},
        {u"https://example.com/@user", u"https://example.com/@user"},
        {u"HTTPS://example.com/@user", u"https://example.com/@user"},
        {u"example.com/path", u"https://example.com/path"},
        {u"https://127.0.0.1/", nullptr},
    };
    checkRows(std::begin(rows), std::end(rows), &normalizeExternalContentLink);
    EXPECT_TRUE(normalizeExternalContentLink(local64 + QStringLiteral("@example.com")).has_value());
    EXPECT_FALSE(normalizeExternalContentLink(local64 + QStringLiteral("a@example.com")).has_value());
}

} // namespace
} // namespace vesk::links
