#include "core/api/api_base_url.h"

#include "core/api/routes/vesk_network_route.h"
#include "core/api/routes/vesk_route_trust_policy.h"

namespace vesk {

InvalidArgumentValueError::InvalidArgumentValueError(QString name, QString value, QString message)
    : ArgumentError(std::move(message)), m_name(std::move(name)), m_value(std::move(value))
{
}

QString InvalidArgumentValueError::toString() const
{
    return QStringLiteral("Invalid argument (") + m_name + QStringLiteral("): ") + message() + QStringLiteral(": \"")
        + m_value + u'"';
}

bool isSafeApiBaseUri(const QUrl& uri)
{
    const QString host = normalizedRouteHost(uri.host(QUrl::FullyEncoded));
    if (host.isEmpty() || !uri.userInfo(QUrl::FullyEncoded).isEmpty() || uri.authority(QUrl::FullyEncoded).contains(u'@')
        || uri.hasFragment()) {
        return false;
    }
    if (uri.scheme().toLower() != u"https") {
        return false;
    }
    if (uri.port() != -1 && uri.port() != 443) {
        return false;
    }
    if (isIpAddressLiteral(host) || isLocalOnlyHost(host)) {
        return false;
    }
    return host.contains(u'.');
}

QString validatedApiBaseUrl(const QString& value)
{
    const QString trimmed = value.trimmed();
    const QUrl parsed = parseStrictUrl(trimmed);
    if (!parsed.isValid() || parsed.authority().isEmpty() || !isSafeApiBaseUri(parsed)) {
        throw InvalidArgumentValueError(QStringLiteral("baseUrl"), value, QStringLiteral("Unsafe Vesk API base URL"));
    }
    return trimmed.endsWith(u'/') ? trimmed.chopped(1) : trimmed;
}

} // namespace vesk
