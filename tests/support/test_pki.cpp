#include "tests/support/test_pki.h"

#include "tests/support/test_hosts.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace vesk::test {
namespace {

bool writeFile(const QString& path, const QByteArray& data, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.setPermissions(permissions)
        && file.write(data) == data.size();
}

} // namespace

TestPki::TestPki()
    : m_authority(server::CertificateAuthority::create(QStringLiteral("Vesk Test CA"), QStringLiteral("Vesk tests"), 7))
{
}

const QSslCertificate& TestPki::caCertificate() const
{
    return m_authority.certificate();
}

QByteArray TestPki::caCertificatePem() const
{
    return m_authority.certificatePem();
}

TlsIdentity TestPki::issue(const QList<QString>& dnsNames, const QList<QHostAddress>& addresses) const
{
    return m_authority.issue(dnsNames, addresses);
}

const TlsIdentity& TestPki::identityFor(const QString& host)
{
    const QString name = host.toLower();
    auto found = m_leaves.constFind(name);
    if (found == m_leaves.constEnd()) {
        QList<QHostAddress> addresses;
        if (const QHostAddress address = testHostAddress(name); !address.isNull()) {
            addresses.append(address);
        }
        found = m_leaves.insert(name, issue({name}, addresses));
    }
    return *found;
}

QSslConfiguration TestPki::serverConfiguration(const QString& host)
{
    const TlsIdentity& identity = identityFor(host);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(identity.certificate);
    configuration.setPrivateKey(identity.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

PemFiles TestPki::writePem(const QString& folder, const QString& host)
{
    const TlsIdentity& identity = identityFor(host);
    const QDir dir(folder);
    PemFiles files{dir.filePath(host + QStringLiteral(".crt")), dir.filePath(host + QStringLiteral(".key")),
                   dir.filePath(QStringLiteral("vesk-test-ca.crt"))};
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (!writeFile(files.certificate, identity.certificatePem, readable)
        || !writeFile(files.key, identity.keyPem, QFile::ReadOwner | QFile::WriteOwner)
        || !writeFile(files.caCertificate, caCertificatePem(), readable)) {
        throw std::runtime_error("test PKI: writing PEM files");
    }
    return files;
}

TestPki& testPki()
{
    static TestPki instance;
    return instance;
}

} // namespace vesk::test
