#include "core/util/url_utils.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

QUrl parsed(const char16_t* text)
{
    const auto url = url::parseStrict(QStringView(text));
    EXPECT_TRUE(url.has_value()) << QString::fromUtf16(text).toStdString();
    return url.value_or(QUrl());
}

TEST(UrlParseStrict, RefusesWhatTolerantModeWouldRewrite)
{
    const char16_t* refused[] = {
        u"",
        u"https://example.com/%zz",
        u"https://example.com/p?q=%zz",
        u"https://example.com/a b",
        u"https://exa mple.com/",
        u"https://a..b/",
        u"https://exa%41mple.com/",
    };
    for (const char16_t* text : refused) {
        EXPECT_FALSE(url::parseStrict(QStringView(text)).has_value()) << QString::fromUtf16(text).toStdString();
    }
}

TEST(UrlParseStrict, AcceptsValidUrlsAndReferences)
{
    EXPECT_EQ(parsed(u"https://api.vesk.test/feed/?a=%20").toString(QUrl::FullyEncoded),
              QStringLiteral("https://api.vesk.test/feed/?a=%20"));
    EXPECT_EQ(parsed(u"https://\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444/").host(QUrl::FullyEncoded),
              QStringLiteral("xn--e1afmkfd.xn--p1ai"));
    EXPECT_TRUE(parsed(u"/relative/path").isRelative());
}

TEST(UrlHostAce, GivesLowerCaseAceForm)
{
    struct Case {
        const char16_t* url;
        const char* host;
    };
    const Case cases[] = {
        {u"https://\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444/", "xn--e1afmkfd.xn--p1ai"},
        {u"https://\u041F\u0420\u0418\u041C\u0415\u0420.\u0420\u0424/", "xn--e1afmkfd.xn--p1ai"},
        {u"https://xn--e1afmkfd.xn--p1ai/", "xn--e1afmkfd.xn--p1ai"},
        {u"HTTPS://API.Vesk.TEST:8443/x", "api.vesk.test"},
        {u"https://b\u00FCcher.example/", "xn--bcher-kva.example"},
        {u"https://[::1]:8443/", "::1"},
        {u"https://127.0.0.1/", "127.0.0.1"},
        {u"/no/host", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(url::hostAce(parsed(c.url)), QLatin1String(c.host)) << c.host;
    }
}

TEST(UrlSameHost, ComparesInAceFormIgnoringPortAndCase)
{
    EXPECT_TRUE(url::sameHost(parsed(u"https://\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444/a"),
                              parsed(u"wss://XN--E1AFMKFD.xn--p1ai:443/b")));
    EXPECT_FALSE(url::sameHost(parsed(u"https://a.vesk.test/"), parsed(u"https://b.vesk.test/")));
    EXPECT_FALSE(url::sameHost(parsed(u"https://vesk.test/"), parsed(u"https://vesk.test.evil/")));
    EXPECT_FALSE(url::sameHost(parsed(u"/a"), parsed(u"/b")));
}

TEST(UrlPorts, DefaultPortsAreDroppedAndFilledIn)
{
    struct Case {
        const char16_t* url;
        const char* withoutDefault;
        int effective;
    };
    const Case cases[] = {
        {u"https://h.test:443/p", "https://h.test/p", 443},
        {u"https://h.test/p", "https://h.test/p", 443},
        {u"https://h.test:8443/p", "https://h.test:8443/p", 8443},
        {u"http://h.test:80/", "http://h.test/", 80},
        {u"http://h.test:443/", "http://h.test:443/", 443},
        {u"wss://h.test:443/ws", "wss://h.test/ws", 443},
        {u"ws://h.test:80/ws", "ws://h.test/ws", 80},
        {u"ws://h.test:443/ws", "ws://h.test:443/ws", 443},
        {u"HTTPS://h.test:443/", "https://h.test/", 443},
        {u"ftp://h.test:21/", "ftp://h.test:21/", 21},
        {u"ftp://h.test/", "ftp://h.test/", -1},
    };
    for (const Case& c : cases) {
        const QUrl url = parsed(c.url);
        EXPECT_EQ(url::withoutDefaultPort(url).toString(QUrl::FullyEncoded), QLatin1String(c.withoutDefault));
        EXPECT_EQ(url::effectivePort(url), c.effective) << c.withoutDefault;
    }
}

TEST(UrlOrigin, IsSchemeHostAndNonDefaultPort)
{
    struct Case {
        const char16_t* url;
        const char* origin;
    };
    const Case cases[] = {
        {u"https://api.vesk.test/feed/?x=1#f", "https://api.vesk.test"},
        {u"https://api.vesk.test:443/", "https://api.vesk.test"},
        {u"https://api.vesk.test:8443/", "https://api.vesk.test:8443"},
        {u"HTTP://User:pw@API.vesk.test:80/", "http://api.vesk.test"},
        {u"wss://\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444:9000/ws", "wss://xn--e1afmkfd.xn--p1ai:9000"},
        {u"https://[::1]:8443/x", "https://[::1]:8443"},
        {u"https://[::1]/x", "https://[::1]"},
        {u"mailto:someone@vesk.test", ""},
        {u"/relative", ""},
        {u"//api.vesk.test/x", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(url::origin(parsed(c.url)), QLatin1String(c.origin)) << c.origin;
    }
}

} // namespace
} // namespace vesk
