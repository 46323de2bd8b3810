#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <array>

namespace vesk::test {

// The service's hosts of the test profile. Each role has its own loopback
// address so every peer can listen on 443, as the service's URL rules demand.
struct TestHostEntry {
    const char* name;
    const char* address;
    const char* role;
};

inline constexpr quint16 kServicePort = 443;

inline constexpr std::array<TestHostEntry, 10> kTestHosts{{
    {"api.vesk.test", "127.0.0.1", "API base and realtime WebSocket (the maker's API domain)"},
    {"media.vesk.test", "127.0.0.2", "dedicated media host"},
    {"cdn.vesk.test", "127.0.0.3", "CDN host"},
    {"web.vesk.test", "127.0.0.4", "the service's web domain (site, default API base)"},
    {"www.web.vesk.test", "127.0.0.5", "www subdomain of the web domain"},
    {"www.api.vesk.test", "127.0.0.6", "www subdomain of the API domain"},
    {"storage.vesk.test", "127.0.0.7", "shared object storage"},
    {"live.vesk.test", "127.0.0.8", "WHIP and WHEP live endpoints"},
    {"api2.vesk.test", "127.0.0.9", "a second API origin for route failover"},
    {"api.api.vesk.test", "127.0.0.10", "the \"api\" host of the maker's domain (clip ad overlays)"},
}};

// The loopback address of a test host (compared case-insensitively); a null
// address for a name outside the table.
[[nodiscard]] QHostAddress testHostAddress(const QString& host);

// Every host name of the table, in its order.
[[nodiscard]] QList<QString> testHostNames();

// The hosts file the test main mounts over /etc/hosts.
[[nodiscard]] QByteArray generatedHostsFile();

} // namespace vesk::test
