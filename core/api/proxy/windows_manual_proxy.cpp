#include "core/api/proxy/windows_manual_proxy.h"

#include <QHash>
#include <QHostAddress>
#include <QRegularExpression>

namespace vesk {

namespace {

const QString& direct()
{
    static const QString text = QStringLiteral("DIRECT");
    return text;
}

// Items of the proxy string and the bypass list: runs of ";" and blanks separate.
QStringList splitItems(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

bool bypasses(const QUrl& uri, const QString& host, const QString& bypass)
{
    const QString authority = uri.authority(QUrl::FullyEncoded).toLower();
    const QStringList entries = splitItems(bypass);
    for (const QString& raw : entries) {
        const QString entry = raw.toLower();
        if (entry == u"<local>") {
            if (!host.contains(u'.') && !host.contains(u':')) {
                return true;
            }
            continue;
        }
        if (wildcardMatches(entry, host) || wildcardMatches(entry, authority)) {
            return true;
        }
    }
    return false;
}

std::optional<QString> proxyAddressFor(const QString& scheme, const QString& proxy)
{
    std::optional<QString> allProtocols;
    QHash<QString, QString> perScheme;
    const QStringList items = splitItems(proxy);
    for (const QString& item : items) {
        const qsizetype equals = item.indexOf(u'=');
        if (equals < 0) {
            if (!allProtocols) {
                allProtocols = item;
            }
        } else if (equals > 0) {
            perScheme.insert(item.left(equals).toLower(), item.mid(equals + 1));
        }
    }
    const auto found = perScheme.constFind(scheme);
    if (found != perScheme.constEnd()) {
        return found.value();
    }
    return allProtocols;
}

} // namespace

bool wildcardMatches(QStringView pattern, QStringView text)
{
    // Greedy with one backtrack point: linear-ish, no regular expression
    // built from outside text.
    qsizetype p = 0;
    qsizetype t = 0;
    qsizetype star = -1;
    qsizetype resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

QString normalizedProxyTargetHost(const QUrl& uri)
{
    QString host = uri.host(QUrl::FullyEncoded).toLower();
    if (host.endsWith(u'.')) {
        host.chop(1);
    }
    return host;
}

bool isLoopbackHost(const QString& normalizedHost)
{
    if (normalizedHost == u"localhost") {
        return true;
    }
    QHostAddress address;
    return address.setAddress(normalizedHost) && address.isLoopback();
}

QString proxyChoiceText(const QString& host, int port)
{
    const QString shown = host.contains(u':') ? u'[' + host + u']' : host;
    return QStringLiteral("PROXY ") + shown + u':' + QString::number(port);
}

std::optional<QString> windowsManualProxyFor(const QUrl& uri, const QString& bypass, const QString& proxy)
{
    const QString host = normalizedProxyTargetHost(uri);
    if (isLoopbackHost(host)) {
        return direct();
    }
    if (proxy.trimmed().isEmpty()) {
        return std::nullopt;
    }
    if (bypasses(uri, host, bypass)) {
        return direct();
    }

    QString scheme = uri.scheme().toLower();
    if (scheme == u"wss") {
        scheme = QStringLiteral("https");
    } else if (scheme == u"ws") {
        scheme = QStringLiteral("http");
    }
    std::optional<QString> address = proxyAddressFor(scheme, proxy);
    if (!address || address->isEmpty()) {
        return std::nullopt;
    }
    if (!address->contains(u"://")) {
        address->prepend(QStringLiteral("http://"));
    }
    const QUrl parsed(*address, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().toLower() != u"http" || parsed.host().isEmpty()
        || !parsed.userInfo().isEmpty() || parsed.authority(QUrl::FullyEncoded).contains(u'@') || parsed.hasQuery()
        || parsed.hasFragment() || (!parsed.path().isEmpty() && parsed.path() != u"/")) {
        return std::nullopt;
    }
    const int port = parsed.port(80);
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    return proxyChoiceText(parsed.host(QUrl::FullyEncoded).toLower(), port);
}

} // namespace vesk
