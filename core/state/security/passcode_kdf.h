#pragma once

#include "core/state/security/secret_bytes.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

namespace vesk {

// PBKDF2 with HMAC-SHA256, as the app passcode is stored: 120 000
// iterations, a 256-bit key. Other parameters serve the test vectors.
class PasscodeKdf {
public:
    static constexpr int kIterations = 120'000;
    static constexpr int kKeyBytes = 32;
    static constexpr int kSaltBytes = 16;

    explicit PasscodeKdf(int iterations = kIterations, int keyBytes = kKeyBytes)
        : m_iterations(iterations), m_keyBytes(keyBytes)
    {
    }

    // Synchronous; throws StateError when OpenSSL fails.
    [[nodiscard]] SecretBytes derive(const SecretBytes& password, const QByteArray& salt) const;

    // Base64 of the key derived from the UTF-8 of the trimmed passcode and
    // the Base64-decoded salt, computed on a worker. The passcode is copied
    // into a buffer of its own that is wiped afterwards; the caller's text
    // is left alone. Throws FormatError for a salt that is not Base64.
    [[nodiscard]] QCoro::Task<QString> passcodeHash(QString passcode, QString saltBase64) const;

private:
    int m_iterations;
    int m_keyBytes;
};

} // namespace vesk
