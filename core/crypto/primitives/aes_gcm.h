#pragma once

#include "core/util/errors.h"
#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace vesk {

// A ciphertext, tag, nonce or key that does not authenticate. The callers'
// formats decide what it becomes; its text form says what failed.
class AeadAuthenticationError : public VeskError {
public:
    AeadAuthenticationError();
    [[nodiscard]] QString toString() const override;
};

// AES-256-GCM with a 12-byte nonce and a 16-byte tag. A key, nonce or tag of
// another size is a caller's mistake: ArgumentError. Safe to call from any
// thread (a background worker for large jobs).
class Aes256Gcm {
public:
    static constexpr qsizetype kKeySize = 32;
    static constexpr qsizetype kNonceSize = 12;
    static constexpr qsizetype kTagSize = 16;

    struct Sealed {
        QByteArray ciphertext; // as long as the plaintext
        QByteArray tag;
        // The ciphertext followed by the tag, as most formats carry them.
        [[nodiscard]] QByteArray joined() const { return ciphertext + tag; }
    };

    [[nodiscard]] static Sealed seal(const SecureBytes& key, QByteArrayView nonce, QByteArrayView plaintext,
                                     QByteArrayView associatedData = {});

    // The plaintext; throws AeadAuthenticationError when anything was altered.
    [[nodiscard]] static SecureBytes open(const SecureBytes& key, QByteArrayView nonce, QByteArrayView ciphertext,
                                          QByteArrayView tag, QByteArrayView associatedData = {});

    // As open, decrypting `data` where it lies, for large values that should
    // not be copied. On failure every byte of `data` is zeroed before the
    // AeadAuthenticationError, so no unauthenticated plaintext remains.
    static void openInPlace(const SecureBytes& key, QByteArrayView nonce, char* data, qsizetype size,
                            QByteArrayView tag, QByteArrayView associatedData = {});

    // As open, for a ciphertext followed by its tag; shorter than a tag fails
    // authentication.
    [[nodiscard]] static SecureBytes openJoined(const SecureBytes& key, QByteArrayView nonce,
                                                QByteArrayView ciphertextAndTag, QByteArrayView associatedData = {});
};

// AES-256-GCM under one key for many messages (the frames of a file): the
// key schedule is made once, each message only sets its nonce, and the data
// is sealed or opened in place or into a caller's buffer. One thread at a time.
class Aes256GcmKeyed {
public:
    // ArgumentError for a key that is not 32 bytes.
    Aes256GcmKeyed(const SecureBytes& key, bool encrypt);
    Aes256GcmKeyed(Aes256GcmKeyed&&) noexcept;
    Aes256GcmKeyed& operator=(Aes256GcmKeyed&&) noexcept;
    ~Aes256GcmKeyed();

    // Encrypts `size` bytes at `data` where they lie and writes the 16-byte tag.
    void seal(QByteArrayView nonce, QByteArrayView associatedData, unsigned char* data, qsizetype size,
              unsigned char* tag);
    // Decrypts `size` bytes of `input` into `output` (may be the same place);
    // throws AeadAuthenticationError for a wrong tag after wiping `output`.
    void open(QByteArrayView nonce, QByteArrayView associatedData, const unsigned char* input, qsizetype size,
              const unsigned char* tag, unsigned char* output);

private:
    struct Deleter {
        void operator()(EVP_CIPHER_CTX* context) const noexcept;
    };
    std::unique_ptr<EVP_CIPHER_CTX, Deleter> m_context;
};

} // namespace vesk
