#include "tools/sandbox/sandbox_hosts.h"

#include <optional>

namespace vesk::sandbox {

SandboxHosts SandboxHosts::defaults()
{
    SandboxHosts h;
    h.webDomain = QStringLiteral("vesk.sandbox.test");
    h.makerDomain = QStringLiteral("tolvane.sandbox.test");
    h.makerApiHost = QStringLiteral("api.tolvane.sandbox.test");
    h.mediaHost = QStringLiteral("media.tolvane.sandbox.test");
    h.cdnHost = QStringLiteral("cdn.tolvane.sandbox.test");
    h.storageHost = QStringLiteral("storage.sandbox.test");
    h.routeHostSuffixes = QStringLiteral("vesk.sandbox.test,tolvane.sandbox.test");
    const QHostAddress api(QStringLiteral("127.0.40.1"));
    for (const QString& name : {h.webDomain, QStringLiteral("www.") + h.webDomain, h.makerDomain,
                                QStringLiteral("www.") + h.makerDomain, h.makerApiHost}) {
        h.hosts.append({name, api, HostRole::Api});
    }
    h.hosts.append({h.mediaHost, QHostAddress(QStringLiteral("127.0.40.2")), HostRole::Media});
    h.hosts.append({h.cdnHost, QHostAddress(QStringLiteral("127.0.40.3")), HostRole::Cdn});
    return h;
}

QString SandboxHosts::apiBaseUrl() const
{
    return QStringLiteral("https://") + webDomain + QStringLiteral("/api");
}

QList<QString> SandboxHosts::names() const
{
    QList<QString> out;
    for (const SandboxHost& host : hosts) {
        out.append(host.name);
    }
    return out;
}

QList<QHostAddress> SandboxHosts::addresses() const
{
    QList<QHostAddress> out;
    for (const SandboxHost& host : hosts) {
        if (!out.contains(host.address)) {
            out.append(host.address);
        }
    }
    return out;
}

std::optional<HostRole> SandboxHosts::roleOf(const QString& hostHeader) const
{
    QString name = hostHeader.trimmed().toLower();
    if (const qsizetype colon = name.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        name.truncate(colon);
    }
    if (name.endsWith(QLatin1Char('.'))) {
        name.chop(1);
    }
    for (const SandboxHost& host : hosts) {
        if (host.name == name) {
            return host.role;
        }
    }
    return std::nullopt;
}

QByteArray SandboxHosts::hostsFile() const
{
    QByteArray text = "# vesk sandbox: generated on first start\n"
                      "127.0.0.1 localhost\n"
                      "::1 localhost ip6-localhost ip6-loopback\n";
    for (const SandboxHost& host : hosts) {
        text += host.address.toString().toLatin1() + ' ' + host.name.toLatin1() + '\n';
    }
    return text;
}

JsonObject SandboxHosts::clientSettings() const
{
    return JsonObject{{QStringLiteral("web_domain"), webDomain},
                      {QStringLiteral("maker_domain"), makerDomain},
                      {QStringLiteral("maker_api_host"), makerApiHost},
                      {QStringLiteral("media_host"), mediaHost},
                      {QStringLiteral("cdn_host"), cdnHost},
                      {QStringLiteral("storage_host"), storageHost},
                      {QStringLiteral("api_base_url"), apiBaseUrl()},
                      {QStringLiteral("route_host_suffixes"), routeHostSuffixes}};
}

} // namespace vesk::sandbox
