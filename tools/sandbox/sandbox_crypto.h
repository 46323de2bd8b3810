#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace vesk::sandbox {

// Unpadded base64url, as the client's signed envelopes carry their bytes.
[[nodiscard]] QByteArray b64(const QByteArray& bytes);
[[nodiscard]] QString sha256Hex(const QByteArray& bytes);
// Bytes from the system's secure random source.
[[nodiscard]] QByteArray randomBytes(int count);
[[nodiscard]] QString randomHex(int bytes);
[[nodiscard]] QString randomUuid();
// n random decimal digits.
[[nodiscard]] QString randomDigits(int n);
// Equal without revealing where they differ.
[[nodiscard]] bool sameSecret(const QByteArray& a, const QByteArray& b);

// PBKDF2-HMAC-SHA256 with a random salt: "pbkdf2-sha256$iterations$salt$hash".
[[nodiscard]] QString hashPassword(const QString& password);
[[nodiscard]] bool checkPassword(const QString& password, const QString& stored);

// Time-based one-time codes (HMAC-SHA1, 30 s steps, 6 digits), as an
// authenticator app makes them from the base32 secret.
[[nodiscard]] QString newTotpSecret();
[[nodiscard]] QString totpCode(const QString& base32Secret, qint64 unixSeconds);
// The code of this step or of the one before or after it.
[[nodiscard]] bool checkTotp(const QString& base32Secret, const QString& code, qint64 unixSeconds);

// The Ed25519 key that signs the route manifest and the backend binding.
class SigningKey {
public:
    [[nodiscard]] static SigningKey generate();
    // Throws std::runtime_error when the PEM is no Ed25519 private key.
    [[nodiscard]] static SigningKey fromPem(const QByteArray& pem);
    SigningKey(SigningKey&&) noexcept;
    SigningKey& operator=(SigningKey&&) noexcept;
    ~SigningKey();

    [[nodiscard]] QByteArray privatePem() const;
    [[nodiscard]] QByteArray publicKey() const; // 32 raw bytes
    // 16 lower-case hexadecimal digits of the public key's SHA-256.
    [[nodiscard]] QString keyId() const;
    // "keyid:base64url", the client's pinned-key entry.
    [[nodiscard]] QString pinnedEntry() const;
    [[nodiscard]] QByteArray sign(const QByteArray& message) const;

private:
    struct Private;
    explicit SigningKey(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace vesk::sandbox
