#include "tools/http_server/certificate_authority.h"

#include "tools/http_server/openssl_handles.h"

#include <openssl/pem.h>

#include <stdexcept>

namespace vesk::server {
namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("certificate authority: ") + what);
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

X509Ptr newCertificate(EVP_PKEY* subjectKey, const QByteArray& organisation, const char* commonName, int validDays)
{
    X509Ptr cert(X509_new());
    check(cert != nullptr && X509_set_version(cert.get(), X509_VERSION_3) == 1, "X509 v3");
    const BignumPtr serial(BN_new());
    check(serial && BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1
              && BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr,
          "serial number");
    // An hour of slack before now covers clock steps during a run.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(validDays) * 24 * 3600);
    check(X509_set_pubkey(cert.get(), subjectKey) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(organisation.constData()), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return cert;
}

QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

QByteArray x509Pem(X509* cert)
{
    const BioPtr bio(BIO_new(BIO_s_mem()));
    check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "certificate PEM");
    return bioText(bio.get());
}

QByteArray privateKeyPem(EVP_PKEY* key)
{
    const BioPtr bio(BIO_new(BIO_s_mem()));
    check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
    return bioText(bio.get());
}

} // namespace

struct CertificateAuthority::Private {
    EvpPkeyPtr key;
    X509Ptr cert;
    QSslCertificate certificate;
    QByteArray organisation;
};

CertificateAuthority::CertificateAuthority(std::unique_ptr<Private> d) : d(std::move(d)) {}
CertificateAuthority::CertificateAuthority(CertificateAuthority&&) noexcept = default;
CertificateAuthority& CertificateAuthority::operator=(CertificateAuthority&&) noexcept = default;
CertificateAuthority::~CertificateAuthority() = default;

CertificateAuthority CertificateAuthority::create(const QString& commonName, const QString& organisation, int validDays)
{
    auto d = std::make_unique<Private>();
    d->organisation = organisation.toUtf8();
    d->key = newKey();
    d->cert = newCertificate(d->key.get(), d->organisation, commonName.toUtf8().constData(), validDays);
    X509* ca = d->cert.get();
    check(X509_set_issuer_name(ca, X509_get_subject_name(ca)) == 1, "CA issuer");
    addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(ca, ca, NID_subject_key_identifier, "hash");
    addExtension(ca, ca, NID_authority_key_identifier, "keyid:always");
    check(X509_sign(ca, d->key.get(), EVP_sha256()) > 0, "CA signature");
    d->certificate = QSslCertificate(x509Pem(ca), QSsl::Pem);
    check(!d->certificate.isNull(), "CA in Qt form");
    return CertificateAuthority(std::move(d));
}

CertificateAuthority CertificateAuthority::fromPem(const QByteArray& certificatePem, const QByteArray& keyPem)
{
    auto d = std::make_unique<Private>();
    const BioPtr certBio(BIO_new_mem_buf(certificatePem.constData(), int(certificatePem.size())));
    const BioPtr keyBio(BIO_new_mem_buf(keyPem.constData(), int(keyPem.size())));
    check(certBio && keyBio, "PEM buffers");
    d->cert.reset(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    d->key.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    check(d->cert && d->key, "reading the CA PEM");
    check(X509_check_private_key(d->cert.get(), d->key.get()) == 1, "the CA key does not match its certificate");
    check(X509_check_ca(d->cert.get()) >= 1, "the certificate is not a CA");
    d->certificate = QSslCertificate(certificatePem, QSsl::Pem);
    check(!d->certificate.isNull(), "CA in Qt form");
    const QStringList organisations = d->certificate.subjectInfo(QSslCertificate::Organization);
    d->organisation = organisations.isEmpty() ? QByteArray() : organisations.first().toUtf8();
    return CertificateAuthority(std::move(d));
}

const QSslCertificate& CertificateAuthority::certificate() const
{
    return d->certificate;
}

QByteArray CertificateAuthority::certificatePem() const
{
    return d->certificate.toPem();
}

QByteArray CertificateAuthority::keyPem() const
{
    return privateKeyPem(d->key.get());
}

TlsIdentity CertificateAuthority::issue(const QList<QString>& dnsNames, const QList<QHostAddress>& addresses,
                                        int validDays) const
{
    check(!dnsNames.isEmpty() || !addresses.isEmpty(), "a leaf needs a name");
    const EvpPkeyPtr key = newKey();
    const QByteArray commonName = dnsNames.isEmpty() ? addresses.first().toString().toUtf8() : dnsNames.first().toUtf8();
    X509Ptr cert = newCertificate(key.get(), d->organisation, commonName.constData(), validDays);
    X509* leaf = cert.get();
    X509* ca = d->cert.get();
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
    check(X509_sign(leaf, d->key.get(), EVP_sha256()) > 0, "leaf signature");

    TlsIdentity identity;
    identity.certificatePem = x509Pem(leaf);
    identity.keyPem = privateKeyPem(key.get());
    identity.certificate = QSslCertificate(identity.certificatePem, QSsl::Pem);
    identity.key = QSslKey(identity.keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    check(!identity.certificate.isNull() && !identity.key.isNull(), "leaf in Qt form");
    return identity;
}

} // namespace vesk::server
