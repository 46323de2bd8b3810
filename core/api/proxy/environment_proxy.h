#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

namespace vesk {

// The conventional proxy choice from environment variables, for when the
// desktop reports no manual proxy: "no_proxy" (else "NO_PROXY") first, then
// "https_proxy" (else "HTTPS_PROXY") for https and wss, "http_proxy" for
// http and ws. "DIRECT" when none applies. Only HTTP proxies are used;
// credentials in the variable are not.
[[nodiscard]] QString environmentProxyFor(const QUrl& uri, const QProcessEnvironment& environment);

// Whether a "no_proxy" list exempts the host: "*", an exact name, a domain
// suffix on a label boundary (with or without a leading "."), or a
// bracketed IPv6 address.
[[nodiscard]] bool noProxyListMatches(const QString& list, const QString& normalizedHost);

} // namespace vesk
