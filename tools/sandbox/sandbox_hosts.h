#pragma once

#include "core/json/json_value.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

namespace vesk::sandbox {

// What a host of the sandbox serves.
enum class HostRole { Api, Media, Cdn };

struct SandboxHost {
    QString name;
    QHostAddress address;
    HostRole role = HostRole::Api;
};

// The sandbox's host names and loopback addresses, and the client settings
// that go with them. Every name listens on port 443 of its address (the
// client's URL rules accept no other port).
struct SandboxHosts {
    QString webDomain;   // the site; the API base is https://webDomain/api
    QString makerDomain; // the second domain
    QString makerApiHost;
    QString mediaHost;
    QString cdnHost;
    QString storageHost;
    QString routeHostSuffixes;
    QList<SandboxHost> hosts;

    // *.sandbox.test on 127.0.40.x, apart from the tests' addresses.
    [[nodiscard]] static SandboxHosts defaults();

    [[nodiscard]] QString apiBaseUrl() const;
    // The host the binding's route uses for the API and the realtime socket.
    [[nodiscard]] QString routeHost() const { return makerApiHost; }
    [[nodiscard]] QList<QString> names() const;
    [[nodiscard]] QList<QHostAddress> addresses() const;
    // The role of a Host header's name (port and case ignored); none when unknown.
    [[nodiscard]] std::optional<HostRole> roleOf(const QString& hostHeader) const;
    // A hosts file naming every host.
    [[nodiscard]] QByteArray hostsFile() const;
    // What the client's sandbox profile reads: hosts and the API base.
    [[nodiscard]] JsonObject clientSettings() const;
};

} // namespace vesk::sandbox
