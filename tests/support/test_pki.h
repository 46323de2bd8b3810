#pragma once

#include "tools/http_server/certificate_authority.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

namespace vesk::test {

using server::TlsIdentity;

// Paths of the PEM files written for a peer such as nginx.
struct PemFiles {
    QString certificate;
    QString key;
    QString caCertificate;
};

// A certificate authority made at test time (P-256, X.509 v3) and the leaf
// certificates it issues per host. Everything stays in memory until a peer
// needs files.
class TestPki {
public:
    TestPki();
    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;

    [[nodiscard]] const QSslCertificate& caCertificate() const;
    [[nodiscard]] QByteArray caCertificatePem() const;

    // The leaf for a host (cached): subjectAltName DNS:host, plus IP:address
    // when the host is in the test profile's table.
    const TlsIdentity& identityFor(const QString& host);

    // A fresh leaf for exactly these names and addresses (not cached).
    [[nodiscard]] TlsIdentity issue(const QList<QString>& dnsNames, const QList<QHostAddress>& addresses) const;

    // A server-side TLS configuration for the host's leaf.
    [[nodiscard]] QSslConfiguration serverConfiguration(const QString& host);

    // Writes the host's leaf, its key (0600) and the CA into an existing
    // private folder.
    PemFiles writePem(const QString& folder, const QString& host);

private:
    server::CertificateAuthority m_authority;
    QHash<QString, TlsIdentity> m_leaves;
};

// The process's test CA; the test main trusts it (and only it) by default.
TestPki& testPki();

} // namespace vesk::test
