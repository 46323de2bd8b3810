#include "plugins/secure_store/row_cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

namespace vesk::secure_store {
namespace {

const unsigned char* bytesOf(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char*>(view.data());
}

bool fitsInt(qsizetype size)
{
    return size >= 0 && size <= INT_MAX - RowCipher::kTagSize;
}

} // namespace

void RowCipher::ContextFree::operator()(EVP_CIPHER_CTX* context) const
{
    EVP_CIPHER_CTX_free(context);
}

RowCipher::RowCipher(const SecureBytes& key) : m_key(key.view()), m_context(EVP_CIPHER_CTX_new()) {}

RowCipher::~RowCipher() = default;

std::optional<SealedRow> RowCipher::seal(QByteArrayView plaintext, QByteArrayView associatedData)
{
    if (!isValid() || !fitsInt(plaintext.size()) || !fitsInt(associatedData.size())) {
        return std::nullopt;
    }
    SealedRow row;
    row.nonce.resize(kNonceSize);
    row.sealed.resize(plaintext.size() + kTagSize);
    auto* nonce = reinterpret_cast<unsigned char*>(row.nonce.data());
    auto* out = reinterpret_cast<unsigned char*>(row.sealed.data());
    EVP_CIPHER_CTX* context = m_context.get();
    int written = 0;
    int finalWritten = 0;
    const bool sealed = RAND_bytes(nonce, int(kNonceSize)) == 1
        && EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) == 1
        && EVP_EncryptInit_ex(context, nullptr, nullptr, m_key.data(), nonce) == 1
        && EVP_EncryptUpdate(context, nullptr, &written, bytesOf(associatedData), int(associatedData.size())) == 1
        && EVP_EncryptUpdate(context, out, &written, bytesOf(plaintext), int(plaintext.size())) == 1
        && EVP_EncryptFinal_ex(context, out + written, &finalWritten) == 1
        && written + finalWritten == plaintext.size()
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, int(kTagSize), out + plaintext.size()) == 1;
    if (!sealed) {
        return std::nullopt;
    }
    return row;
}

std::optional<SecureBytes> RowCipher::open(const SealedRow& row, QByteArrayView associatedData)
{
    const qsizetype length = row.sealed.size() - kTagSize;
    if (!isValid() || row.nonce.size() != kNonceSize || length < 0 || !fitsInt(length)
        || !fitsInt(associatedData.size())) {
        return std::nullopt;
    }
    SecureBytes plaintext(length);
    // A zero-length update still needs a valid pointer.
    unsigned char scratch = 0;
    unsigned char* out = length > 0 ? plaintext.data() : &scratch;
    auto* tag = const_cast<unsigned char*>(bytesOf(row.sealed)) + length;
    EVP_CIPHER_CTX* context = m_context.get();
    int written = 0;
    int finalWritten = 0;
    const bool opened = EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) == 1
        && EVP_DecryptInit_ex(context, nullptr, nullptr, m_key.data(), bytesOf(row.nonce)) == 1
        && EVP_DecryptUpdate(context, nullptr, &written, bytesOf(associatedData), int(associatedData.size())) == 1
        && EVP_DecryptUpdate(context, out, &written, bytesOf(row.sealed), int(length)) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, int(kTagSize), tag) == 1
        && EVP_DecryptFinal_ex(context, out + written, &finalWritten) == 1 && written + finalWritten == length;
    if (!opened) {
        return std::nullopt;
    }
    return plaintext;
}

} // namespace vesk::secure_store
