#include "core/api/routes/vesk_network_route.h"

#include "core/api/json_text_form.h"
#include "core/api/routes/vesk_route_trust_policy.h"
#include "core/json/json_value.h"
#include "core/util/errors.h"

#include <QRegularExpression>

namespace vesk {

namespace {

const QStringList& httpsOnly()
{
    static const QStringList schemes{QStringLiteral("https")};
    return schemes;
}

const QStringList& wssOnly()
{
    static const QStringList schemes{QStringLiteral("wss")};
    return schemes;
}

bool isRouteId(const QString& id)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9-]{0,47}")));
    return pattern.match(id).hasMatch();
}

QStringView withoutOneTrailingSlash(QStringView text)
{
    return text.endsWith(u'/') ? text.chopped(1) : text;
}

} // namespace

QUrl parseStrictUrl(const QString& text)
{
    return QUrl(text, QUrl::StrictMode);
}

UrlOrigin urlOrigin(const QUrl& url)
{
    UrlOrigin origin;
    origin.scheme = url.scheme().toLower();
    origin.host = url.host(QUrl::FullyEncoded).toLower();
    int defaultPort = -1;
    if (origin.scheme == u"https" || origin.scheme == u"wss") {
        defaultPort = 443;
    } else if (origin.scheme == u"http" || origin.scheme == u"ws") {
        defaultPort = 80;
    }
    origin.port = url.port(defaultPort);
    return origin;
}

VeskNetworkRoute::VeskNetworkRoute(QString id, int priority, QUrl apiBaseUrl, QUrl realtimeUrl)
    : m_id(std::move(id)), m_priority(priority), m_apiBaseUrl(std::move(apiBaseUrl)),
      m_realtimeUrl(std::move(realtimeUrl))
{
}

bool VeskNetworkRoute::validTransportUri(const QUrl& uri, QStringView expectedPath,
                                         const VeskRouteTrustPolicy& policy,
                                         const QStringList& allowedSchemes)
{
    if (!uri.isValid() || uri.isRelative() || uri.authority().isEmpty()) {
        return false;
    }
    if (!allowedSchemes.contains(uri.scheme().toLower())) {
        return false;
    }
    const QString host = normalizedRouteHost(uri.host(QUrl::FullyEncoded));
    if (host.isEmpty()) {
        return false;
    }
    if (!uri.userName(QUrl::FullyEncoded).isEmpty() || !uri.password(QUrl::FullyEncoded).isEmpty()
        || uri.authority(QUrl::FullyEncoded).contains(u'@')) {
        return false;
    }
    if (!uri.query(QUrl::FullyEncoded).isEmpty() || !uri.fragment(QUrl::FullyEncoded).isEmpty()) {
        return false;
    }
    const int port = uri.port();
    if (port != -1 && port != 443) {
        return false;
    }
    if (withoutOneTrailingSlash(uri.path(QUrl::FullyEncoded)) != expectedPath) {
        return false;
    }
    return policy.allowsHost(host);
}

VeskNetworkRoute VeskNetworkRoute::primary(const QString& baseUrl)
{
    const QUrl parsed = parseStrictUrl(baseUrl);
    const VeskRouteTrustPolicy policy;
    if (!validTransportUri(parsed, u"/api", policy, httpsOnly())) {
        throw ArgumentError(QStringLiteral("Unsafe Vesk API base URL"));
    }
    QUrl realtime = parsed;
    realtime.setScheme(QStringLiteral("wss"));
    realtime.setPath(QStringLiteral("/ws/events/"));
    return VeskNetworkRoute(kPrimaryId.toString(), kPrimaryPriority, parsed, realtime);
}

VeskNetworkRoute VeskNetworkRoute::fromJson(const JsonObject& entry, const VeskRouteTrustPolicy& policy)
{
    const QString id = jsonTextForm(entry.value(u"id")).trimmed().toLower();
    if (!isRouteId(id)) {
        throw FormatError(QStringLiteral("Invalid route id"));
    }
    const JsonValue& priority = entry.value(u"priority");
    if (!priority.isInt() || priority.toInt() < 0 || priority.toInt() > 10000) {
        throw FormatError(QStringLiteral("Invalid route priority"));
    }
    const QUrl api = parseStrictUrl(jsonTextForm(entry.value(u"api_base_url")).trimmed());
    if (!validTransportUri(api, u"/api", policy, httpsOnly())) {
        throw FormatError(QStringLiteral("Invalid API route"));
    }
    const QUrl realtime = parseStrictUrl(jsonTextForm(entry.value(u"realtime_url")).trimmed());
    if (!validTransportUri(realtime, u"/ws/events", policy, wssOnly())) {
        throw FormatError(QStringLiteral("Invalid realtime route"));
    }
    return VeskNetworkRoute(id, static_cast<int>(priority.toInt()), api, realtime);
}

QUrl VeskNetworkRoute::apiUri(QStringView path) const
{
    QStringView rest = path.trimmed();
    if (rest.startsWith(u'/')) {
        rest = rest.mid(1);
    }
    if (rest.startsWith(u"api/")) {
        rest = rest.mid(4);
    }
    QString base = m_apiBaseUrl.toString(QUrl::FullyEncoded);
    if (base.endsWith(u'/')) {
        base.chop(1);
    }
    return parseStrictUrl(base + u'/' + rest.toString());
}

QUrl VeskNetworkRoute::realtimeFor(QStringView path) const
{
    if (withoutOneTrailingSlash(path) == u"/ws/events") {
        return m_realtimeUrl;
    }
    QUrl out = m_realtimeUrl;
    out.setPath(path.startsWith(u'/') ? path.toString() : QStringLiteral("/") + path.toString());
    return out;
}

bool VeskNetworkRoute::isSameEndpoint(const VeskNetworkRoute& other) const
{
    return m_apiBaseUrl.toString(QUrl::FullyEncoded) == other.m_apiBaseUrl.toString(QUrl::FullyEncoded)
        && m_realtimeUrl.toString(QUrl::FullyEncoded) == other.m_realtimeUrl.toString(QUrl::FullyEncoded);
}

bool operator==(const VeskNetworkRoute& a, const VeskNetworkRoute& b)
{
    return a.m_id == b.m_id && a.m_priority == b.m_priority && a.isSameEndpoint(b);
}

} // namespace vesk
