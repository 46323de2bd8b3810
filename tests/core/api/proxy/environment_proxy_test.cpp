#include "core/api/proxy/environment_proxy.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

struct EnvironmentCase {
    const char* name;
    const char* uri;
    std::vector<std::pair<const char*, const char*>> variables;
    const char* expected;
};

TEST(EnvironmentProxyTest, Table)
{
    const char* corp = "http://p.corp:3128";
    const std::vector<EnvironmentCase> cases{
        {"nothing set", "https://api.vesk.test/", {}, "DIRECT"},
        {"https_proxy for https", "https://api.vesk.test/", {{"https_proxy", corp}}, "PROXY p.corp:3128"},
        {"https_proxy for wss", "wss://api.vesk.test/ws/events/", {{"https_proxy", corp}}, "PROXY p.corp:3128"},
        {"https_proxy not for http", "http://api.vesk.test/", {{"https_proxy", corp}}, "DIRECT"},
        {"upper-case HTTPS_PROXY", "https://api.vesk.test/", {{"HTTPS_PROXY", corp}}, "PROXY p.corp:3128"},
        {"lower case wins", "https://api.vesk.test/", {{"HTTPS_PROXY", "http://upper.corp:1"}, {"https_proxy", corp}}, "PROXY p.corp:3128"},
        {"an empty lower-case value is still the one read", "https://api.vesk.test/", {{"HTTPS_PROXY", corp}, {"https_proxy", ""}}, "DIRECT"},
        {"http_proxy for http", "http://api.vesk.test/", {{"http_proxy", corp}}, "PROXY p.corp:3128"},
        {"http_proxy for ws", "ws://api.vesk.test/", {{"http_proxy", corp}}, "PROXY p.corp:3128"},
        {"upper-case HTTP_PROXY is not read", "http://api.vesk.test/", {{"HTTP_PROXY", corp}}, "DIRECT"},
        {"other schemes", "ftp://api.vesk.test/", {{"http_proxy", corp}, {"https_proxy", corp}}, "DIRECT"},
        {"no scheme in the value", "https://api.vesk.test/", {{"https_proxy", "p.corp:8080"}}, "PROXY p.corp:8080"},
        {"no port means 1080", "https://api.vesk.test/", {{"https_proxy", "http://p.corp"}}, "PROXY p.corp:1080"},
        {"a trailing path is ignored", "https://api.vesk.test/", {{"https_proxy", "http://p.corp:8080/"}}, "PROXY p.corp:8080"},
        {"credentials are not used", "https://api.vesk.test/", {{"https_proxy", "http://u:secret@p.corp:8080"}}, "PROXY p.corp:8080"},
        {"socks is not spoken", "https://api.vesk.test/", {{"https_proxy", "socks5://p.corp:1080"}}, "DIRECT"},
        {"https proxies are not spoken", "https://api.vesk.test/", {{"https_proxy", "https://p.corp:443"}}, "DIRECT"},
        {"IPv6 proxy", "https://api.vesk.test/", {{"https_proxy", "http://[2001:db8::7]:3128"}}, "PROXY [2001:db8::7]:3128"},
        {"loopback always direct", "https://127.0.0.1/", {{"https_proxy", corp}}, "DIRECT"},
        {"localhost always direct", "https://localhost/", {{"https_proxy", corp}}, "DIRECT"},
        {"no_proxy suffix with a dot", "https://api.vesk.test/", {{"https_proxy", corp}, {"no_proxy", ".vesk.test"}}, "DIRECT"},
        {"no_proxy suffix without a dot", "https://api.vesk.test/", {{"https_proxy", corp}, {"no_proxy", "vesk.test"}}, "DIRECT"},
        {"no_proxy bare domain", "https://vesk.test/", {{"https_proxy", corp}, {"no_proxy", ".vesk.test"}}, "DIRECT"},
        {"no_proxy on a label boundary only", "https://evilvesk.test/", {{"https_proxy", corp}, {"no_proxy", "vesk.test"}}, "PROXY p.corp:3128"},
        {"no_proxy other host", "https://media.other.test/", {{"https_proxy", corp}, {"no_proxy", "vesk.test,example.org"}}, "PROXY p.corp:3128"},
        {"no_proxy list with blanks", "https://media.example.org/", {{"https_proxy", corp}, {"no_proxy", " vesk.test , example.org "}}, "DIRECT"},
        {"no_proxy star", "https://api.vesk.test/", {{"https_proxy", corp}, {"no_proxy", "*"}}, "DIRECT"},
        {"no_proxy *.suffix", "https://api.vesk.test/", {{"https_proxy", corp}, {"no_proxy", "*.vesk.test"}}, "DIRECT"},
        {"no_proxy case-insensitive", "https://API.Vesk.Test./", {{"https_proxy", corp}, {"no_proxy", "VESK.TEST"}}, "DIRECT"},
        {"upper-case NO_PROXY", "https://api.vesk.test/", {{"https_proxy", corp}, {"NO_PROXY", "vesk.test"}}, "DIRECT"},
        {"no_proxy bracketed IPv6", "https://[2001:db8::5]/", {{"https_proxy", corp}, {"no_proxy", "[2001:db8::5]"}}, "DIRECT"},
        {"no_proxy IPv4", "https://10.0.0.9/", {{"https_proxy", corp}, {"no_proxy", "10.0.0.9"}}, "DIRECT"},
    };
    for (const EnvironmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment;
        for (const auto& [name, value] : c.variables) {
            environment.insert(QString::fromUtf8(name), QString::fromUtf8(value));
        }
        EXPECT_EQ(environmentProxyFor(QUrl(QString::fromUtf8(c.uri)), environment).toStdString(), std::string(c.expected));
    }
}

} // namespace
} // namespace vesk
