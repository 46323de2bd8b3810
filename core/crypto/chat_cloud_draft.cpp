#include "core/crypto/chat_cloud_draft.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/primitives/aes_gcm.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/primitives/hmac_sha256.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

#include <cmath>
#include <optional>

namespace vesk {
namespace {

constexpr QByteArrayView kLabel = "vesk-cloud-draft-v1:";

SecureBytes draftKey(const Ed25519KeyPair& identity, QStringView conversationId)
{
    const QByteArray info = kLabel.toByteArray() + conversationId.toUtf8();
    return hkdfSha256(identity.seed().view(), std::nullopt, info, Aes256Gcm::kKeySize);
}

QByteArray associatedData(qint64 userId, QStringView conversationId)
{
    return kLabel.toByteArray() + QByteArray::number(userId) + ':' + conversationId.toUtf8();
}

} // namespace

JsonObject ChatCloudDraft::seal(const JsonObject& draft, QStringView conversationId, qint64 userId,
                                const Ed25519KeyPair& identity, RandomSource& random)
{
    const SecureBytes key = draftKey(identity, conversationId);
    const QByteArray nonce = random.bytes(Aes256Gcm::kNonceSize);
    QByteArray plaintext = writeJson(draft);
    const Aes256Gcm::Sealed sealed = Aes256Gcm::seal(key, nonce, plaintext, associatedData(userId, conversationId));
    wipeBytes(plaintext);
    return JsonObject{
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("nonce"), b64(nonce)},
        {QStringLiteral("ciphertext"), b64(sealed.ciphertext)},
        {QStringLiteral("mac"), b64(sealed.tag)},
    };
}

void ChatCloudDraft::requireSupportedVersion(const JsonObject& sealed)
{
    const JsonValue version = sealed.value(u"version");
    if (!version.isNull() && !version.isNumber()) {
        throw ArgumentError(QStringLiteral("cloud draft version is not a number"));
    }
    const bool one = version.isInt() ? version.toInt() == kVersion
                                     : version.isDouble() && std::trunc(version.toDouble()) == kVersion;
    if (!one) {
        throw ChatE2EEV4Exception(QStringLiteral("unsupported_draft_encryption"));
    }
}

JsonObject ChatCloudDraft::open(const JsonObject& sealed, QStringView conversationId, qint64 userId,
                                const Ed25519KeyPair& identity)
{
    requireSupportedVersion(sealed);
    const SecureBytes key = draftKey(identity, conversationId);
    const QByteArray ciphertext = e2ee::b64decode(sealed.value(u"ciphertext"));
    const QByteArray nonce = e2ee::b64decode(sealed.value(u"nonce"));
    const QByteArray mac = e2ee::b64decode(sealed.value(u"mac"));
    // A nonce or tag of another size cannot have been sealed by any device:
    // it fails as a changed field does.
    if (nonce.size() != Aes256Gcm::kNonceSize || mac.size() != Aes256Gcm::kTagSize) {
        throw AeadAuthenticationError();
    }
    const SecureBytes plaintext = Aes256Gcm::open(key, nonce, ciphertext, mac, associatedData(userId, conversationId));
    const std::optional<JsonValue> draft = tryParseJson(plaintext.view());
    if (!draft || !draft->isObject()) {
        throw ChatE2EEV4Exception(QStringLiteral("invalid_cloud_draft"));
    }
    return draft->toObject();
}

} // namespace vesk
