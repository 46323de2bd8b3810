#include "tools/sandbox/sandbox_crypto.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QStringList>
#include <QtEndian>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace vesk::sandbox {
namespace {

constexpr int kPasswordIterations = 60'000;
constexpr char kBase32[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

void check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("sandbox crypto: ") + what);
    }
}

QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QByteArray out(32, Qt::Uninitialized);
    check(PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                            int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                            reinterpret_cast<unsigned char*>(out.data()))
              == 1,
          "PBKDF2");
    return out;
}

QByteArray base32Decode(const QString& text)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('=') || c.isSpace()) {
            continue;
        }
        const char* found = std::strchr(kBase32, c.toUpper().toLatin1());
        if (!found || c.toLatin1() == 0) {
            return {};
        }
        buffer = (buffer << 5) | quint32(found - kBase32);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xff));
        }
    }
    return out;
}

QString base32Encode(const QByteArray& bytes)
{
    QString out;
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out.append(QLatin1Char(kBase32[(buffer >> bits) & 31]));
        }
    }
    if (bits > 0) {
        out.append(QLatin1Char(kBase32[(buffer << (5 - bits)) & 31]));
    }
    return out;
}

} // namespace

QByteArray b64(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    check(RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) == 1, "random bytes");
    return out;
}

QString randomHex(int bytes)
{
    return QString::fromLatin1(randomBytes(bytes).toHex());
}

QString randomUuid()
{
    QByteArray b = randomBytes(16);
    b[6] = char((b[6] & 0x0f) | 0x40);
    b[8] = char((b[8] & 0x3f) | 0x80);
    const QString hex = QString::fromLatin1(b.toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}

QString randomDigits(int n)
{
    QString out;
    while (out.size() < n) {
        const quint8 byte = quint8(randomBytes(1).at(0));
        if (byte < 250) { // no bias toward low digits
            out.append(QChar(u'0' + byte % 10));
        }
    }
    return out;
}

bool sameSecret(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QString hashPassword(const QString& password)
{
    const QByteArray salt = randomBytes(16);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kPasswordIterations)
        .arg(QString::fromLatin1(b64(salt)), QString::fromLatin1(b64(pbkdf2(password.toUtf8(), salt, kPasswordIterations))));
}

bool checkPassword(const QString& password, const QString& stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != QStringLiteral("pbkdf2-sha256")) {
        return false;
    }
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1) {
        return false;
    }
    const auto decode = [](const QString& text) {
        return QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding);
    };
    return sameSecret(pbkdf2(password.toUtf8(), decode(parts[2]), iterations), decode(parts[3]));
}

QString newTotpSecret()
{
    return base32Encode(randomBytes(20));
}

QString totpCode(const QString& base32Secret, qint64 unixSeconds)
{
    const QByteArray key = base32Decode(base32Secret);
    QByteArray counter(8, '\0');
    qToBigEndian(quint64(unixSeconds / 30), counter.data());
    const QByteArray mac = QMessageAuthenticationCode::hash(counter, key, QCryptographicHash::Sha1);
    const int offset = mac.at(mac.size() - 1) & 0x0f;
    const quint32 value = (quint32(quint8(mac[offset]) & 0x7f) << 24) | (quint32(quint8(mac[offset + 1])) << 16)
        | (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    return QStringLiteral("%1").arg(value % 1'000'000, 6, 10, QLatin1Char('0'));
}

bool checkTotp(const QString& base32Secret, const QString& code, qint64 unixSeconds)
{
    for (const qint64 step : {qint64(0), qint64(-30), qint64(30)}) {
        if (sameSecret(totpCode(base32Secret, unixSeconds + step).toLatin1(), code.toLatin1())) {
            return true;
        }
    }
    return false;
}

struct SigningKey::Private {
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
};

SigningKey::SigningKey(std::unique_ptr<Private> d) : d(std::move(d)) {}
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

SigningKey SigningKey::generate()
{
    auto d = std::make_unique<Private>();
    d->key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    check(d->key != nullptr, "Ed25519 key generation");
    return SigningKey(std::move(d));
}

SigningKey SigningKey::fromPem(const QByteArray& pem)
{
    auto d = std::make_unique<Private>();
    const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    check(bio != nullptr, "PEM buffer");
    d->key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    check(d->key != nullptr && EVP_PKEY_get_id(d->key.get()) == EVP_PKEY_ED25519, "an Ed25519 private key");
    return SigningKey(std::move(d));
}

QByteArray SigningKey::privatePem() const
{
    const std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    check(bio && PEM_write_bio_PrivateKey(bio.get(), d->key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "private key PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, qsizetype(size));
}

QByteArray SigningKey::publicKey() const
{
    QByteArray out(32, Qt::Uninitialized);
    size_t length = size_t(out.size());
    check(EVP_PKEY_get_raw_public_key(d->key.get(), reinterpret_cast<unsigned char*>(out.data()), &length) == 1
              && length == 32,
          "raw public key");
    return out;
}

QString SigningKey::keyId() const
{
    return sha256Hex(publicKey()).left(16);
}

QString SigningKey::pinnedEntry() const
{
    return keyId() + u':' + QString::fromLatin1(b64(publicKey()));
}

QByteArray SigningKey::sign(const QByteArray& message) const
{
    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    check(ctx && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, d->key.get()) == 1, "signing context");
    size_t length = 64;
    QByteArray out(64, Qt::Uninitialized);
    check(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                         reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()))
              == 1
              && length == 64,
          "Ed25519 signature");
    return out;
}

} // namespace vesk::sandbox
