#include "core/api/proxy/environment_proxy.h"

#include "core/api/proxy/windows_manual_proxy.h"

#include <QRegularExpression>

#include <optional>

namespace vesk {

namespace {

// curl's default port for a proxy given without one.
constexpr int kDefaultProxyPort = 1080;

std::optional<QString> firstPresent(const QProcessEnvironment& environment, const QString& lower, const QString& upper)
{
    if (environment.contains(lower)) {
        return environment.value(lower);
    }
    if (!upper.isEmpty() && environment.contains(upper)) {
        return environment.value(upper);
    }
    return std::nullopt;
}

std::optional<QString> proxyFromVariable(QString value)
{
    value = value.trimmed();
    if (value.isEmpty()) {
        return std::nullopt;
    }
    if (!value.contains(u"://")) {
        value.prepend(QStringLiteral("http://"));
    }
    const QUrl parsed(value, QUrl::StrictMode);
    // An https or socks proxy is not one this client speaks.
    if (!parsed.isValid() || parsed.scheme().toLower() != u"http" || parsed.host().isEmpty()) {
        return std::nullopt;
    }
    const int port = parsed.port(kDefaultProxyPort);
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    return proxyChoiceText(parsed.host(QUrl::FullyEncoded).toLower(), port);
}

} // namespace

bool noProxyListMatches(const QString& list, const QString& normalizedHost)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList entries = list.split(separators, Qt::SkipEmptyParts);
    for (const QString& raw : entries) {
        QString entry = raw.toLower();
        if (entry == u"*") {
            return true;
        }
        if (entry.startsWith(u'[') && entry.endsWith(u']')) {
            if (entry.mid(1, entry.size() - 2) == normalizedHost) {
                return true;
            }
            continue;
        }
        if (entry.startsWith(QStringLiteral("*."))) {
            entry.remove(0, 2);
        } else if (entry.startsWith(u'.')) {
            entry.remove(0, 1);
        }
        if (entry.endsWith(u'.')) {
            entry.chop(1);
        }
        if (entry.isEmpty()) {
            continue;
        }
        if (normalizedHost == entry || normalizedHost.endsWith(u'.' + entry)) {
            return true;
        }
    }
    return false;
}

QString environmentProxyFor(const QUrl& uri, const QProcessEnvironment& environment)
{
    const QString direct = QStringLiteral("DIRECT");
    const QString host = normalizedProxyTargetHost(uri);
    if (isLoopbackHost(host)) {
        return direct;
    }
    const std::optional<QString> noProxy
        = firstPresent(environment, QStringLiteral("no_proxy"), QStringLiteral("NO_PROXY"));
    if (noProxy && noProxyListMatches(*noProxy, host)) {
        return direct;
    }
    const QString scheme = uri.scheme().toLower();
    std::optional<QString> variable;
    if (scheme == u"https" || scheme == u"wss") {
        variable = firstPresent(environment, QStringLiteral("https_proxy"), QStringLiteral("HTTPS_PROXY"));
    } else if (scheme == u"http" || scheme == u"ws") {
        // Upper-case HTTP_PROXY is not read: CGI puts a request's "Proxy"
        // header there, so curl ignores it too.
        variable = firstPresent(environment, QStringLiteral("http_proxy"), QString());
    }
    if (!variable) {
        return direct;
    }
    return proxyFromVariable(*variable).value_or(direct);
}

} // namespace vesk
