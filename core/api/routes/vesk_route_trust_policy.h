#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace vesk {

// The host suffixes a route URL may point at.
class VeskRouteTrustPolicy {
public:
    // Uses the configured suffixes of the build.
    VeskRouteTrustPolicy();
    explicit VeskRouteTrustPolicy(const QStringList& allowedHostSuffixes);

    // The build setting, split at ",".
    [[nodiscard]] static QStringList configuredSuffixes();

    [[nodiscard]] bool allowsHost(QStringView host) const;
    [[nodiscard]] const QStringList& suffixes() const noexcept { return m_suffixes; }

private:
    QStringList m_suffixes;
};

// Lower-cased with one trailing "." removed.
[[nodiscard]] QString normalizedRouteHost(QStringView host);
// IPv4 or IPv6 address literal (brackets allowed).
[[nodiscard]] bool isIpAddressLiteral(QStringView host);
// "localhost" and hosts under ".localhost", ".local" or ".internal".
[[nodiscard]] bool isLocalOnlyHost(QStringView normalizedHost);

} // namespace vesk
