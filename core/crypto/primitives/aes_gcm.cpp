#include "core/crypto/primitives/aes_gcm.h"

#include "core/crypto/primitives/openssl_handles.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace vesk {

using namespace crypto_detail;

namespace {

// EVP takes int lengths: feed longer inputs in pieces.
constexpr qsizetype kPiece = qsizetype(1) << 30;

void checkSizes(const SecureBytes& key, QByteArrayView nonce)
{
    if (key.size() != Aes256Gcm::kKeySize) {
        throw ArgumentError(QStringLiteral("AES-256-GCM needs a 32-byte key"));
    }
    if (nonce.size() != Aes256Gcm::kNonceSize) {
        throw ArgumentError(QStringLiteral("AES-256-GCM needs a 12-byte nonce"));
    }
}

CipherContextPtr start(const SecureBytes& key, QByteArrayView nonce, bool encrypt)
{
    CipherContextPtr context(EVP_CIPHER_CTX_new());
    if (!context
        || EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1
        || EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), bytesOf(nonce), -1) != 1) {
        throw StateError(QStringLiteral("AES-256-GCM setup failed"));
    }
    return context;
}

// Feeds `input` through the cipher into `output` (null for associated data).
bool feed(EVP_CIPHER_CTX* context, QByteArrayView input, unsigned char* output)
{
    for (qsizetype offset = 0; offset < input.size(); offset += kPiece) {
        const int length = int(std::min(kPiece, input.size() - offset));
        int written = 0;
        if (EVP_CipherUpdate(context, output == nullptr ? nullptr : output + offset, &written,
                             bytesOf(input) + offset, length)
                != 1
            || (output != nullptr && written != length)) {
            return false;
        }
    }
    return true;
}

} // namespace

AeadAuthenticationError::AeadAuthenticationError()
    : VeskError(QStringLiteral("message authentication failed"))
{
}

QString AeadAuthenticationError::toString() const
{
    return QStringLiteral("AeadAuthenticationError: ") + message();
}

Aes256Gcm::Sealed Aes256Gcm::seal(const SecureBytes& key, QByteArrayView nonce, QByteArrayView plaintext,
                                  QByteArrayView associatedData)
{
    checkSizes(key, nonce);
    const ErrorQueueMark mark;
    const CipherContextPtr context = start(key, nonce, true);
    Sealed sealed{QByteArray(plaintext.size(), Qt::Uninitialized), QByteArray(kTagSize, Qt::Uninitialized)};
    unsigned char noOutput[kTagSize];
    int finalLength = 0;
    if (!feed(context.get(), associatedData, nullptr)
        || !feed(context.get(), plaintext, reinterpret_cast<unsigned char*>(sealed.ciphertext.data()))
        || EVP_CipherFinal_ex(context.get(), noOutput, &finalLength) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(kTagSize), sealed.tag.data()) != 1) {
        throw StateError(QStringLiteral("AES-256-GCM encryption failed"));
    }
    return sealed;
}

namespace {

// Decrypts `ciphertext` into `output` (which may be the ciphertext itself);
// false when anything does not authenticate.
bool openTo(const SecureBytes& key, QByteArrayView nonce, QByteArrayView ciphertext, QByteArrayView tag,
            QByteArrayView associatedData, unsigned char* output)
{
    checkSizes(key, nonce);
    if (tag.size() != Aes256Gcm::kTagSize) {
        throw ArgumentError(QStringLiteral("AES-256-GCM needs a 16-byte tag"));
    }
    const ErrorQueueMark mark;
    const CipherContextPtr context = start(key, nonce, false);
    // OpenSSL's tag parameter is not const, though it only reads it.
    QByteArray expectedTag = tag.toByteArray();
    unsigned char noOutput[Aes256Gcm::kTagSize];
    int finalLength = 0;
    return feed(context.get(), associatedData, nullptr) && feed(context.get(), ciphertext, output)
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(Aes256Gcm::kTagSize), expectedTag.data()) == 1
        && EVP_CipherFinal_ex(context.get(), noOutput, &finalLength) == 1;
}

} // namespace

SecureBytes Aes256Gcm::open(const SecureBytes& key, QByteArrayView nonce, QByteArrayView ciphertext,
                            QByteArrayView tag, QByteArrayView associatedData)
{
    SecureBytes plaintext(ciphertext.size());
    if (!openTo(key, nonce, ciphertext, tag, associatedData, plaintext.data())) {
        // Nothing of an unauthenticated plaintext leaves here.
        plaintext.wipe();
        throw AeadAuthenticationError();
    }
    return plaintext;
}

void Aes256Gcm::openInPlace(const SecureBytes& key, QByteArrayView nonce, char* data, qsizetype size,
                            QByteArrayView tag, QByteArrayView associatedData)
{
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    if (!openTo(key, nonce, QByteArrayView(data, size), tag, associatedData, bytes)) {
        if (size > 0) {
            OPENSSL_cleanse(bytes, size_t(size));
        }
        throw AeadAuthenticationError();
    }
}

SecureBytes Aes256Gcm::openJoined(const SecureBytes& key, QByteArrayView nonce, QByteArrayView ciphertextAndTag,
                                  QByteArrayView associatedData)
{
    checkSizes(key, nonce);
    if (ciphertextAndTag.size() < kTagSize) {
        throw AeadAuthenticationError();
    }
    const qsizetype split = ciphertextAndTag.size() - kTagSize;
    return open(key, nonce, ciphertextAndTag.first(split), ciphertextAndTag.sliced(split), associatedData);
}

void Aes256GcmKeyed::Deleter::operator()(EVP_CIPHER_CTX* context) const noexcept
{
    EVP_CIPHER_CTX_free(context);
}

Aes256GcmKeyed::Aes256GcmKeyed(const SecureBytes& key, bool encrypt)
{
    if (key.size() != Aes256Gcm::kKeySize) {
        throw ArgumentError(QStringLiteral("AES-256-GCM needs a 32-byte key"));
    }
    const ErrorQueueMark mark;
    m_context.reset(EVP_CIPHER_CTX_new());
    if (!m_context
        || EVP_CipherInit_ex(m_context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1
        || EVP_CIPHER_CTX_ctrl(m_context.get(), EVP_CTRL_GCM_SET_IVLEN, int(Aes256Gcm::kNonceSize), nullptr) != 1
        || EVP_CipherInit_ex(m_context.get(), nullptr, nullptr, key.data(), nullptr, -1) != 1) {
        throw StateError(QStringLiteral("AES-256-GCM setup failed"));
    }
}

Aes256GcmKeyed::Aes256GcmKeyed(Aes256GcmKeyed&&) noexcept = default;
Aes256GcmKeyed& Aes256GcmKeyed::operator=(Aes256GcmKeyed&&) noexcept = default;
Aes256GcmKeyed::~Aes256GcmKeyed() = default;

void Aes256GcmKeyed::seal(QByteArrayView nonce, QByteArrayView associatedData, unsigned char* data, qsizetype size,
                          unsigned char* tag)
{
    if (nonce.size() != Aes256Gcm::kNonceSize) {
        throw ArgumentError(QStringLiteral("AES-256-GCM needs a 12-byte nonce"));
    }
    const ErrorQueueMark mark;
    unsigned char noOutput[Aes256Gcm::kTagSize];
    int finalLength = 0;
    if (EVP_CipherInit_ex(m_context.get(), nullptr, nullptr, nullptr, bytesOf(nonce), -1) != 1
        || !feed(m_context.get(), associatedData, nullptr)
        || !feed(m_context.get(), QByteArrayView(data, size), data)
        || EVP_CipherFinal_ex(m_context.get(), noOutput, &finalLength) != 1
        || EVP_CIPHER_CTX_ctrl(m_context.get(), EVP_CTRL_GCM_GET_TAG, int(Aes256Gcm::kTagSize), tag) != 1) {
        throw StateError(QStringLiteral("AES-256-GCM encryption failed"));
    }
}

void Aes256GcmKeyed::open(QByteArrayView nonce, QByteArrayView associatedData, const unsigned char* input,
                          qsizetype size, const unsigned char* tag, unsigned char* output)
{
    if (nonce.size() != Aes256Gcm::kNonceSize) {
        throw ArgumentError(QStringLiteral("AES-256-GCM needs a 12-byte nonce"));
    }
    const ErrorQueueMark mark;
    // OpenSSL's tag parameter is not const, though it only reads it.
    unsigned char expectedTag[Aes256Gcm::kTagSize];
    std::memcpy(expectedTag, tag, sizeof expectedTag);
    unsigned char noOutput[Aes256Gcm::kTagSize];
    int finalLength = 0;
    if (EVP_CipherInit_ex(m_context.get(), nullptr, nullptr, nullptr, bytesOf(nonce), -1) != 1
        || !feed(m_context.get(), associatedData, nullptr)
        || !feed(m_context.get(), QByteArrayView(input, size), output)
        || EVP_CIPHER_CTX_ctrl(m_context.get(), EVP_CTRL_GCM_SET_TAG, int(Aes256Gcm::kTagSize), expectedTag) != 1
        || EVP_CipherFinal_ex(m_context.get(), noOutput, &finalLength) != 1) {
        // Nothing of an unauthenticated plaintext leaves here.
        std::memset(output, 0, size_t(size));
        throw AeadAuthenticationError();
    }
}

} // namespace vesk
