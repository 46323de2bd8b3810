#include "tests/support/test_pki.h"

#include "tests/support/openssl_handles.h"
#include "tests/support/test_hosts.h"

#include <QDir>
#include <QFile>

#include <openssl/pem.h>

#include <stdexcept>

namespace vesk::test {
namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("test PKI: ") + what);
    }
}

EvpPkeyPtr newKey()
{
    EvpPkeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "P-256 key generation");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    const X509ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    check(extension != nullptr && X509_add_ext(cert, extension.get(), -1) == 1, value);
}

X509Ptr newCertificate(EVP_PKEY* subjectKey, const char* commonName)
{
    X509Ptr cert(X509_new());
    check(cert != nullptr && X509_set_version(cert.get(), X509_VERSION_3) == 1, "X509 v3");
    const BignumPtr serial(BN_new());
    check(serial && BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1
              && BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr,
          "serial number");
    // An hour of slack either side of now covers clock steps during a run.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    check(X509_set_pubkey(cert.get(), subjectKey) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Vesk tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return cert;
}

QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

QByteArray certificatePem(X509* cert)
{
    const BioPtr bio(BIO_new(BIO_s_mem()));
    check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "certificate PEM");
    return bioText(bio.get());
}

QByteArray keyPem(EVP_PKEY* key)
{
    const BioPtr bio(BIO_new(BIO_s_mem()));
    check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
    return bioText(bio.get());
}

bool writeFile(const QString& path, const QByteArray& data, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.setPermissions(permissions)
        && file.write(data) == data.size();
}

} // namespace

struct TestPki::Private {
    EvpPkeyPtr caKey;
    X509Ptr caCert;
    QSslCertificate caCertificate;
};

TestPki::TestPki() : d(std::make_unique<Private>())
{
    d->caKey = newKey();
    d->caCert = newCertificate(d->caKey.get(), "Vesk Test CA");
    X509* ca = d->caCert.get();
    check(X509_set_issuer_name(ca, X509_get_subject_name(ca)) == 1, "CA issuer");
    addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(ca, ca, NID_subject_key_identifier, "hash");
    addExtension(ca, ca, NID_authority_key_identifier, "keyid:always");
    check(X509_sign(ca, d->caKey.get(), EVP_sha256()) > 0, "CA signature");
    d->caCertificate = QSslCertificate(certificatePem(ca), QSsl::Pem);
    check(!d->caCertificate.isNull(), "CA in Qt form");
}

TestPki::~TestPki() = default;

const QSslCertificate& TestPki::caCertificate() const
{
    return d->caCertificate;
}

QByteArray TestPki::caCertificatePem() const
{
    return d->caCertificate.toPem();
}

TlsIdentity TestPki::issue(const QList<QString>& dnsNames, const QList<QHostAddress>& addresses) const
{
    check(!dnsNames.isEmpty() || !addresses.isEmpty(), "a leaf needs a name");
    const EvpPkeyPtr key = newKey();
    const QByteArray commonName = dnsNames.isEmpty() ? addresses.first().toString().toUtf8() : dnsNames.first().toUtf8();
    X509Ptr cert = newCertificate(key.get(), commonName.constData());
    X509* leaf = cert.get();
    X509* ca = d->caCert.get();
    check(X509_set_issuer_name(leaf, X509_get_subject_name(ca)) == 1, "leaf issuer");
    QByteArray altNames;
    for (const auto& name : dnsNames) {
        altNames += (altNames.isEmpty() ? "" : ",") + QByteArray("DNS:") + name.toUtf8();
    }
    for (const auto& address : addresses) {
        altNames += (altNames.isEmpty() ? "" : ",") + QByteArray("IP:") + address.toString().toUtf8();
    }
    addExtension(leaf, ca, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(leaf, ca, NID_key_usage, "critical,digitalSignature");
    addExtension(leaf, ca, NID_ext_key_usage, "serverAuth");
    addExtension(leaf, ca, NID_subject_alt_name, altNames.constData());
    addExtension(leaf, ca, NID_subject_key_identifier, "hash");
    addExtension(leaf, ca, NID_authority_key_identifier, "keyid:always");
    check(X509_sign(leaf, d->caKey.get(), EVP_sha256()) > 0, "leaf signature");

    TlsIdentity identity;
    identity.certificatePem = certificatePem(leaf);
    identity.keyPem = keyPem(key.get());
    identity.certificate = QSslCertificate(identity.certificatePem, QSsl::Pem);
    identity.key = QSslKey(identity.keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    check(!identity.certificate.isNull() && !identity.key.isNull(), "leaf in Qt form");
    return identity;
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
    check(writeFile(files.certificate, identity.certificatePem, readable)
              && writeFile(files.key, identity.keyPem, QFile::ReadOwner | QFile::WriteOwner)
              && writeFile(files.caCertificate, caCertificatePem(), readable),
          "writing PEM files");
    return files;
}

TestPki& testPki()
{
    static TestPki instance;
    return instance;
}

} // namespace vesk::test
