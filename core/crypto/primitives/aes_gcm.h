#pragma once

#include "core/util/errors.h"
#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QByteArrayView>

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

} // namespace vesk
