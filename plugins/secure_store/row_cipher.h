#pragma once

#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace vesk::secure_store {

// A row as it lies in the file: the nonce, then the ciphertext with the
// 16-byte tag after it.
struct SealedRow {
    QByteArray nonce;
    QByteArray sealed;
};

// AES-256-GCM with a fresh random 96-bit nonce per seal; the associated
// data binds a row to its key. One thread at a time.
class RowCipher {
public:
    static constexpr qsizetype kKeySize = 32;
    static constexpr qsizetype kNonceSize = 12;
    static constexpr qsizetype kTagSize = 16;

    // `key` must hold kKeySize bytes (it is copied).
    explicit RowCipher(const SecureBytes& key);
    ~RowCipher();
    RowCipher(const RowCipher&) = delete;
    RowCipher& operator=(const RowCipher&) = delete;

    [[nodiscard]] bool isValid() const noexcept { return m_key.size() == kKeySize && m_context != nullptr; }

    // None when the random source or the cipher fails.
    [[nodiscard]] std::optional<SealedRow> seal(QByteArrayView plaintext, QByteArrayView associatedData);
    // None when the row does not authenticate under this key and data.
    [[nodiscard]] std::optional<SecureBytes> open(const SealedRow& row, QByteArrayView associatedData);

private:
    struct ContextFree {
        void operator()(EVP_CIPHER_CTX* context) const;
    };

    SecureBytes m_key;
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> m_context;
};

} // namespace vesk::secure_store
