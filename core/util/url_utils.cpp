#include "core/util/url_utils.h"

namespace vesk::url {

namespace {

[[nodiscard]] int defaultPort(const QString& scheme)
{
    // QUrl keeps schemes in lower case.
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss")) {
        return 443;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws")) {
        return 80;
    }
    return -1;
}

} // namespace

std::optional<QUrl> parseStrict(QStringView text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QUrl parsed(text.toString(), QUrl::StrictMode);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed;
}

QString hostAce(const QUrl& url)
{
    return url.host(QUrl::FullyEncoded).toLower();
}

bool sameHost(const QUrl& a, const QUrl& b)
{
    const QString hostA = hostAce(a);
    return !hostA.isEmpty() && hostA == hostAce(b);
}

QUrl withoutDefaultPort(QUrl url)
{
    const int fallback = defaultPort(url.scheme());
    if (fallback != -1 && url.port() == fallback) {
        url.setPort(-1);
    }
    return url;
}

int effectivePort(const QUrl& url)
{
    return url.port(defaultPort(url.scheme()));
}

QString origin(const QUrl& url)
{
    const QString scheme = url.scheme();
    const QString host = hostAce(url);
    if (scheme.isEmpty() || host.isEmpty()) {
        return QString();
    }
    QString out = scheme + QLatin1String("://");
    if (host.contains(QLatin1Char(':'))) {
        out += QLatin1Char('[') + host + QLatin1Char(']');
    } else {
        out += host;
    }
    const int port = url.port();
    if (port != -1 && port != defaultPort(scheme)) {
        out += QLatin1Char(':') + QString::number(port);
    }
    return out;
}

} // namespace vesk::url
