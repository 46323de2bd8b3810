// The steps of the recovery envelope, on the calling thread.
#include "core/crypto/chat_recovery_service.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/primitives/aes_gcm.h"
#include "core/crypto/primitives/argon2id.h"
#include "core/crypto/primitives/hmac_sha256.h"
#include "core/crypto/secret_scratch.h"
#include "core/json/json_parser.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

#include <optional>

namespace vesk {
namespace {

using crypto_detail::b64OfSecret;
using crypto_detail::isAllZero;
using crypto_detail::throwFormatError;
using crypto_detail::WipedOnExit;

constexpr qsizetype kSaltSize = 32;
constexpr qsizetype kKeySize = 32;
constexpr int kProtocolVersion = 4;
constexpr QByteArrayView kSeedContext = "vesk-e2ee-account-seed-v1";
constexpr QByteArrayView kKekInfo = "vesk-e2ee-recovery-kek-v2";

void validateAccountKey(const Ed25519KeyPair& identity)
{
    const SecureBytes& seed = identity.seed(); // a wiped pair throws its own error
    const QByteArray publicKey = identity.publicKey();
    if (seed.size() != Ed25519KeyPair::kSeedSize || publicKey.size() != Ed25519PublicKey::kKeySize
        || isAllZero(publicKey)) {
        throwFormatError("invalid account identity key");
    }
}

// The account's published key: 32 strict base64url bytes, not all zero.
QByteArray edPublic(const QString& text)
{
    const QByteArray bytes = e2ee::b64decode(text);
    if (bytes.size() != Ed25519PublicKey::kKeySize || isAllZero(bytes)) {
        throwFormatError("invalid account public key");
    }
    return bytes;
}

// The sealed plaintext's object, or "invalid recovery plaintext".
JsonObject sealedSeedObject(const SecureBytes& plaintext)
{
    const std::optional<JsonValue> parsed = tryParseJson(plaintext.view());
    if (!parsed || !parsed->isObject()) {
        throwFormatError("invalid recovery plaintext");
    }
    return parsed->toObject();
}

} // namespace

ChatRecoverySecret ChatRecoveryService::generateSecret() const
{
    return ChatRecoverySecret(SecureBytes::random(m_random, ChatRecoverySecret::kSize));
}

SecureBytes ChatRecoveryService::derive(QByteArrayView secret, QByteArrayView salt, const JsonObject& descriptor)
{
    if (secret.size() != ChatRecoverySecret::kSize || salt.size() != kSaltSize) {
        throwFormatError("invalid recovery KDF input");
    }
    const std::optional<ChatRecoveryEnvelope::Kdf> kdf = ChatRecoveryEnvelope::kdfOf(descriptor);
    if (!kdf) {
        throwFormatError("unsupported recovery KDF");
    }
    SecureBytes key = *kdf == ChatRecoveryEnvelope::Kdf::Hkdf ? hkdfSha256(secret, salt, kKekInfo, kKeySize)
                                                               : argon2id(secret, salt, Argon2idParameters{});
    if (key.size() != kKeySize) {
        throw StateError(QStringLiteral("invalid recovery KDF output"));
    }
    return key;
}

ChatRecoveryCreateResult ChatRecoveryService::createEnvelopeNow(const Ed25519KeyPair& identity, qint64 userId,
                                                               RandomSource& random)
{
    if (userId < 1) {
        throwFormatError("invalid recovery metadata");
    }
    validateAccountKey(identity);
    ChatRecoverySecret secret(SecureBytes::random(random, ChatRecoverySecret::kSize));
    const QByteArray salt = random.bytes(kSaltSize);
    const QByteArray nonce = random.bytes(Aes256Gcm::kNonceSize);
    const QString publicKeyText = b64(identity.publicKey());
    const JsonObject descriptor = ChatRecoveryEnvelope::currentDescriptor();
    ChatRecoveryEnvelope envelope;
    envelope.version = ChatRecoveryEnvelope::kVersion;
    envelope.kdf = descriptor;
    envelope.salt = b64(salt);
    envelope.nonce = b64(nonce);
    const QByteArray aad = ChatRecoveryEnvelope::encryptionAad(userId, publicKeyText, envelope.version, descriptor,
                                                               envelope.salt, envelope.nonce);
    // HKDF is quick: the current descriptor derives right here.
    const SecureBytes key = derive(secret.bytes().view(), salt, descriptor);
    QByteArray plaintext = canonicalJsonUtf8(JsonObject{
        {QStringLiteral("context"), QString::fromLatin1(kSeedContext)},
        {QStringLiteral("protocol_version"), kProtocolVersion},
        {QStringLiteral("account_identity_private_key"), b64OfSecret(identity.seed())},
        {QStringLiteral("account_identity_public_key"), publicKeyText},
    });
    const WipedOnExit wiped{plaintext};
    envelope.envelope = b64(Aes256Gcm::seal(key, nonce, plaintext, aad).joined());
    envelope.signature = b64(identity.sign(ChatRecoveryEnvelope::signedPayload(
        userId, publicKeyText, envelope.version, descriptor, envelope.salt, envelope.nonce, envelope.envelope)));
    return ChatRecoveryCreateResult{std::move(secret), std::move(envelope)};
}

Ed25519KeyPair ChatRecoveryService::openEnvelopeNow(const QString& publicKeyText, const ChatRecoveryEnvelope& envelope,
                                                    const ChatRecoverySecret& secret, qint64 userId)
{
    if (userId <= 0 || secret.isDestroyed()) {
        throwFormatError("invalid recovery request");
    }
    envelope.validate();
    const QByteArray publicKey = edPublic(publicKeyText);
    const QByteArray salt = e2ee::b64decode(envelope.salt);
    const QByteArray nonce = e2ee::b64decode(envelope.nonce);
    const QByteArray sealed = e2ee::b64decode(envelope.envelope);
    if (salt.size() != kSaltSize || nonce.size() != Aes256Gcm::kNonceSize || sealed.size() <= Aes256Gcm::kTagSize) {
        throwFormatError("invalid recovery envelope");
    }
    const QString canonicalPublic = b64(publicKey);
    const QByteArray payload = ChatRecoveryEnvelope::signedPayload(userId, canonicalPublic, envelope.version,
                                                                   envelope.kdf, envelope.salt, envelope.nonce,
                                                                   envelope.envelope);
    if (!Ed25519PublicKey::fromRaw(publicKey).verify(payload, e2ee::b64decode(envelope.signature))) {
        throwFormatError("invalid recovery envelope signature");
    }
    const SecureBytes key = derive(secret.bytes().view(), salt, envelope.kdf);
    const QByteArray aad = ChatRecoveryEnvelope::encryptionAad(userId, canonicalPublic, envelope.version, envelope.kdf,
                                                               envelope.salt, envelope.nonce);
    std::optional<SecureBytes> plaintext;
    try {
        plaintext.emplace(Aes256Gcm::openJoined(key, nonce, sealed, aad));
    } catch (const AeadAuthenticationError&) {
        throwFormatError("invalid recovery code or envelope");
    }
    const JsonObject seedObject = sealedSeedObject(*plaintext);
    const JsonValue protocol = seedObject.value(u"protocol_version");
    if (seedObject.value(u"context") != JsonValue(QString::fromLatin1(kSeedContext)) || !protocol.isNumber() || protocol.toDouble() != kProtocolVersion
        || seedObject.value(u"account_identity_public_key") != JsonValue(canonicalPublic)) {
        throwFormatError("invalid recovery plaintext");
    }
    QByteArray seed = e2ee::b64decode(seedObject.value(u"account_identity_private_key"));
    std::optional<Ed25519KeyPair> identity;
    {
        const WipedOnExit wiped{seed};
        if (seed.size() != Ed25519KeyPair::kSeedSize) {
            throwFormatError("invalid recovered identity");
        }
        identity.emplace(Ed25519KeyPair::fromSeed(seed));
    }
    if (!constantTimeEquals(identity->publicKey(), publicKey)) {
        identity->destroy();
        throwFormatError("recovered identity does not match account");
    }
    return std::move(*identity);
}

} // namespace vesk
