#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// URL helpers that avoid QUrl's tolerant defaults: tolerant parsing rewrites
// bad input ("%zz" becomes "%25zz"), host() returns Unicode, and an explicit
// default port is kept.
namespace vesk::url {

// A URL or relative reference in QUrl::StrictMode; none for empty or invalid
// text.
[[nodiscard]] std::optional<QUrl> parseStrict(QStringView text);

// The host in lower-case ACE form ("xn--e1afmkfd.xn--p1ai"); an IPv6 address
// without brackets; empty when there is no host.
[[nodiscard]] QString hostAce(const QUrl& url);

// True when both URLs have a host and the hosts match in ACE form.
[[nodiscard]] bool sameHost(const QUrl& a, const QUrl& b);

// Drops :443 from https and wss and :80 from http and ws.
[[nodiscard]] QUrl withoutDefaultPort(QUrl url);

// The explicit port, else the scheme's default (443 for https and wss, 80 for
// http and ws), else -1.
[[nodiscard]] int effectivePort(const QUrl& url);

// "scheme://host[:port]" with the host in ACE form (IPv6 in brackets) and the
// default port left out; empty when the URL has no scheme or no host.
[[nodiscard]] QString origin(const QUrl& url);

} // namespace vesk::url
