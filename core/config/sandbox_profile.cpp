#include "core/config/sandbox_profile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace vesk::config {
namespace {

constexpr qint64 kMaxFile = 64 * 1024;

bool isHostName(const QString& name)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?)+")));
    return pattern.match(name).hasMatch();
}

QByteArray readSmallFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + path;
        return {};
    }
    if (file.size() > kMaxFile) {
        *error = path + QStringLiteral(" is too large");
        return {};
    }
    return file.readAll();
}

} // namespace

QString sandboxDataFolder()
{
    const QString folder = qEnvironmentVariable("VESK_SANDBOX_DATA");
    return folder.isEmpty() ? QStringLiteral(VESK_SANDBOX_DEFAULT_DATA) : folder;
}

SandboxProfile readSandboxProfile(const QString& folder)
{
    SandboxProfile profile;
    const QDir dir(folder);
    const QByteArray text = readSmallFile(dir.filePath(QStringLiteral("client.json")), &profile.error);
    if (!profile.error.isEmpty()) {
        profile.error += QStringLiteral(" (start the sandbox first: scripts/run)");
        return profile;
    }
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    BuildSettings s;
    s.webDomain = o.value(QStringLiteral("web_domain")).toString();
    s.makerDomain = o.value(QStringLiteral("maker_domain")).toString();
    s.makerApiHost = o.value(QStringLiteral("maker_api_host")).toString();
    s.mediaHost = o.value(QStringLiteral("media_host")).toString();
    s.cdnHost = o.value(QStringLiteral("cdn_host")).toString();
    s.sharedObjectStorageHost = o.value(QStringLiteral("storage_host")).toString();
    s.defaultApiBaseUrl = o.value(QStringLiteral("api_base_url")).toString();
    s.routeHostSuffixes = o.value(QStringLiteral("route_host_suffixes")).toString();
    for (const QString& host : {s.webDomain, s.makerDomain, s.makerApiHost, s.mediaHost, s.cdnHost, s.sharedObjectStorageHost}) {
        if (!isHostName(host)) {
            profile.error = QStringLiteral("client.json names no valid host: \"") + host + u'"';
            return profile;
        }
    }
    if (s.defaultApiBaseUrl != QStringLiteral("https://") + s.webDomain + QStringLiteral("/api")) {
        profile.error = QStringLiteral("client.json: the API base must be https://<web_domain>/api");
        return profile;
    }
    const QString keys = o.value(QStringLiteral("route_keys")).toString();
    const QString caName = o.value(QStringLiteral("ca_certificate")).toString();
    // The CA file sits beside client.json: a plain file name only.
    if (keys.isEmpty() || caName.isEmpty() || caName.contains(u'/') || caName.startsWith(u'.')) {
        profile.error = QStringLiteral("client.json names no route key or CA file");
        return profile;
    }
    const QByteArray ca = readSmallFile(dir.filePath(caName), &profile.error);
    if (!profile.error.isEmpty() || !ca.contains("-----BEGIN CERTIFICATE-----")) {
        profile.error = QStringLiteral("no CA certificate in ") + dir.filePath(caName);
        return profile;
    }
    profile.settings = s;
    profile.pinnedRouteKeys = keys;
    profile.caCertificatePem = ca;
    return profile;
}

} // namespace vesk::config
