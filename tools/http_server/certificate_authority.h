#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <memory>

namespace vesk::server {

// A certificate and its private key, in Qt's form and as PEM.
struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey key;
    QByteArray certificatePem;
    QByteArray keyPem;
};

// A small certificate authority (P-256, X.509 v3, path length 0) that issues
// server leaves for given names and addresses. Made fresh in memory, or read
// back from the PEM it wrote earlier.
class CertificateAuthority {
public:
    // A new CA; its certificate is valid from an hour ago for `validDays`.
    [[nodiscard]] static CertificateAuthority create(const QString& commonName, const QString& organisation,
                                                     int validDays);
    // The CA written earlier; throws std::runtime_error when the PEM is unusable.
    [[nodiscard]] static CertificateAuthority fromPem(const QByteArray& certificatePem, const QByteArray& keyPem);

    CertificateAuthority(CertificateAuthority&&) noexcept;
    CertificateAuthority& operator=(CertificateAuthority&&) noexcept;
    ~CertificateAuthority();

    [[nodiscard]] const QSslCertificate& certificate() const;
    [[nodiscard]] QByteArray certificatePem() const;
    [[nodiscard]] QByteArray keyPem() const;

    // A leaf for exactly these names and addresses (serverAuth), valid from an
    // hour ago for `validDays`. Throws std::runtime_error when OpenSSL fails.
    [[nodiscard]] TlsIdentity issue(const QList<QString>& dnsNames, const QList<QHostAddress>& addresses,
                                    int validDays = 7) const;

private:
    struct Private;
    explicit CertificateAuthority(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace vesk::server
