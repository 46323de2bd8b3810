#include "core/api/proxy/windows_manual_proxy.h"

#include <gtest/gtest.h>

#include <optional>

namespace vesk {
namespace {

struct ManualCase {
    const char* name;
    const char* uri;
    const char* bypass;
    const char* proxy;
    std::optional<const char*> expected; // none: no manual choice
};

std::string shown(const std::optional<QString>& choice)
{
    return choice ? choice->toStdString() : std::string("(none)");
}

TEST(WindowsManualProxyTest, GrammarTable)
{
    const std::optional<const char*> none;
    const std::vector<ManualCase> cases{
        {"one proxy for everything", "https://api.vesk.test/api/feed/", "", "proxy.corp:3128", "PROXY proxy.corp:3128"},
        {"localhost is direct", "https://localhost/x", "", "proxy.corp:3128", "DIRECT"},
        {"localhost with a trailing dot", "https://LOCALHOST./x", "", "proxy.corp:3128", "DIRECT"},
        {"127.0.0.1 is direct", "https://127.0.0.1/x", "", "proxy.corp:3128", "DIRECT"},
        {"all of 127/8 is loopback", "http://127.5.6.7:8080/x", "", "proxy.corp:3128", "DIRECT"},
        {"IPv6 loopback", "http://[::1]:8080/x", "", "proxy.corp:3128", "DIRECT"},
        {"loopback direct without any proxy", "https://127.0.0.1/x", "", "", "DIRECT"},
        {"no proxy string", "https://api.vesk.test/", "", "", none},
        {"blank proxy string", "https://api.vesk.test/", "<local>", "   ", none},
        {"separators only", "https://api.vesk.test/", "", " ;; ", none},
        {"per scheme: https", "https://api.vesk.test/", "", "http=h.corp:8080;https=h.corp:8443", "PROXY h.corp:8443"},
        {"per scheme: wss uses https", "wss://api.vesk.test/ws/events/", "", "http=h.corp:8080;https=h.corp:8443", "PROXY h.corp:8443"},
        {"per scheme: http", "http://api.vesk.test/", "", "http=h.corp:8080;https=h.corp:8443", "PROXY h.corp:8080"},
        {"per scheme: ws uses http", "ws://api.vesk.test/", "", "http=h.corp:8080;https=h.corp:8443", "PROXY h.corp:8080"},
        {"per scheme: other schemes get none", "ftp://api.vesk.test/", "", "http=h.corp:8080;https=h.corp:8443", none},
        {"all-protocols then http: http", "http://api.vesk.test/", "", "all.corp:3128;http=h.corp:8080", "PROXY h.corp:8080"},
        {"all-protocols then http: https", "https://api.vesk.test/", "", "all.corp:3128;http=h.corp:8080", "PROXY all.corp:3128"},
        {"only the first all-protocols item", "https://api.vesk.test/", "", "first.corp:1 second.corp:2", "PROXY first.corp:1"},
        {"a later scheme item replaces", "https://api.vesk.test/", "", "https=a.corp:1;https=b.corp:2", "PROXY b.corp:2"},
        {"scheme names are lower-cased", "https://api.vesk.test/", "", "HTTPS=b.corp:2", "PROXY b.corp:2"},
        {"an item starting with = is ignored", "https://api.vesk.test/", "", "=x.corp:1", none},
        {"an empty per-scheme address", "https://api.vesk.test/", "", "https=;all.corp:3", none},
        {"socks item is never chosen", "https://api.vesk.test/", "", "socks=s.corp:1080", none},
        {"https scheme address", "https://api.vesk.test/", "", "https://p.corp:443", none},
        {"socks scheme address", "https://api.vesk.test/", "", "socks5://p.corp:1080", none},
        {"http scheme address", "https://api.vesk.test/", "", "http://p.corp:8080/", "PROXY p.corp:8080"},
        {"address with a path", "https://api.vesk.test/", "", "http://p.corp:8080/path", none},
        {"address with credentials", "https://api.vesk.test/", "", "http://u:pw@p.corp:8080", none},
        {"address with a query", "https://api.vesk.test/", "", "p.corp:8080?x=1", none},
        {"address with a fragment", "https://api.vesk.test/", "", "p.corp:8080#f", none},
        {"no port means 80", "https://api.vesk.test/", "", "p.corp", "PROXY p.corp:80"},
        {"port 0", "https://api.vesk.test/", "", "p.corp:0", none},
        {"port 65536", "https://api.vesk.test/", "", "p.corp:65536", none},
        {"port 65535", "https://api.vesk.test/", "", "p.corp:65535", "PROXY p.corp:65535"},
        {"IPv6 proxy in brackets", "https://api.vesk.test/", "", "https=[2001:db8::1]:3128", "PROXY [2001:db8::1]:3128"},
        {"proxy host lower-cased", "https://api.vesk.test/", "", "P.Corp:3128", "PROXY p.corp:3128"},
        {"<local> for a dot-less name", "https://intranet/", "<local>;*.corp.example", "p.corp:3128", "DIRECT"},
        {"wildcard domain", "https://a.b.corp.example/", "<local>;*.corp.example", "p.corp:3128", "DIRECT"},
        {"the bare domain is not under the pattern", "https://corp.example/", "<local>;*.corp.example", "p.corp:3128", "PROXY p.corp:3128"},
        {"<local> does not cover dotted names", "https://api.vesk.test/", "<local>", "p.corp:3128", "PROXY p.corp:3128"},
        {"<local> does not cover IPv6 literals", "https://[2001:db8::2]/", "<local>", "p.corp:3128", "PROXY p.corp:3128"},
        {"host with port matches written port", "https://host.vesk.test:8443/", "host.vesk.test:8443", "p.corp:3128", "DIRECT"},
        {"host with port, default port", "https://host.vesk.test/", "host.vesk.test:8443", "p.corp:3128", "PROXY p.corp:3128"},
        {"bypass is case-insensitive", "https://Api.Vesk.Test./", "*.VESK.TEST", "p.corp:3128", "DIRECT"},
        {"bypass entries split by blanks and semicolons", "https://b.test/", "a.test  ;; b.test", "p.corp:3128", "DIRECT"},
        {"star bypasses everything", "https://api.vesk.test/", "*", "p.corp:3128", "DIRECT"},
        {"star in the middle", "https://api-7.vesk.test/", "api-*.vesk.test", "p.corp:3128", "DIRECT"},
        {"pattern must cover the whole host", "https://api.vesk.test.evil/", "*.vesk.test", "p.corp:3128", "PROXY p.corp:3128"},
        {"authority with user information", "https://u@h.vesk.test/", "u@h.vesk.test", "p.corp:3128", "DIRECT"},
        {"IP bypass entry", "https://10.1.2.3/", "10.*", "p.corp:3128", "DIRECT"},
    };
    for (const ManualCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl uri(QString::fromUtf8(c.uri));
        ASSERT_TRUE(uri.isValid());
        const std::optional<QString> choice
            = windowsManualProxyFor(uri, QString::fromUtf8(c.bypass), QString::fromUtf8(c.proxy));
        const std::optional<QString> expected
            = c.expected ? std::optional<QString>(QString::fromUtf8(*c.expected)) : std::nullopt;
        EXPECT_EQ(shown(choice), shown(expected));
    }
}

TEST(WindowsManualProxyTest, WildcardMatching)
{
    struct Match {
        const char* pattern;
        const char* text;
        bool expected;
    };
    const std::vector<Match> cases{
        {"", "", true},        {"*", "", true},         {"*", "abc", true},       {"a*c", "abc", true},
        {"a*c", "ac", true},   {"a*c", "abcd", false},  {"*.x", "a.x", true},     {"*.x", ".x", true},
        {"*.x", "x", false},   {"a**b", "ab", true},    {"*a*b*", "xaybz", true}, {"*a*b", "xaybz", false},
        {"abc", "abd", false}, {"a*b*c", "aXbYbc", true},
    };
    for (const Match& m : cases) {
        SCOPED_TRACE(std::string(m.pattern) + " ~ " + m.text);
        EXPECT_EQ(wildcardMatches(QString::fromUtf8(m.pattern), QString::fromUtf8(m.text)), m.expected);
    }
    // A long hostile pattern stays quick.
    EXPECT_FALSE(wildcardMatches(QString(2000, u'*') + u'b', QString(5000, u'a')));
}

} // namespace
} // namespace vesk
