#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vesk {

// The proxy choice for one URI from the Windows manual proxy string and
// bypass list: "DIRECT", "PROXY host:port", or none (the caller falls back).
// Loopback and "localhost" are always "DIRECT".
[[nodiscard]] std::optional<QString> windowsManualProxyFor(const QUrl& uri, const QString& bypass,
                                                           const QString& proxy);

// Whether `pattern` (where "*" matches any run, possibly empty) matches all of `text`.
[[nodiscard]] bool wildcardMatches(QStringView pattern, QStringView text);

// The URI's host, lower-cased, in ACE form, one trailing "." removed.
[[nodiscard]] QString normalizedProxyTargetHost(const QUrl& uri);
// "localhost" or a loopback address literal.
[[nodiscard]] bool isLoopbackHost(const QString& normalizedHost);

// "PROXY host:port", the host bracketed when it is IPv6.
[[nodiscard]] QString proxyChoiceText(const QString& host, int port);

} // namespace vesk
