#include "core/crypto/chat_recovery_envelope.h"

#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/util/errors.h"

namespace vesk {
namespace {

constexpr qsizetype kSignatureSize = 64;

JsonObject boundFields(const char* context, qint64 userId, const QString& publicKeyText, qint64 version,
                       const JsonObject& kdf, const QString& salt, const QString& nonce)
{
    return JsonObject{
        {QStringLiteral("context"), QString::fromLatin1(context)},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("account_identity_public_key"), publicKeyText},
        {QStringLiteral("version"), version},
        {QStringLiteral("kdf"), kdf},
        {QStringLiteral("salt"), salt},
        {QStringLiteral("nonce"), nonce},
    };
}

qint64 integerOf(const JsonValue& value)
{
    bool ok = false;
    const qint64 parsed = fieldText(value).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

} // namespace

JsonObject ChatRecoveryEnvelope::toJson() const
{
    return JsonObject{
        {QStringLiteral("version"), version},     {QStringLiteral("kdf"), kdf},
        {QStringLiteral("salt"), salt},           {QStringLiteral("nonce"), nonce},
        {QStringLiteral("envelope"), envelope},   {QStringLiteral("signature"), signature},
    };
}

ChatRecoveryEnvelope ChatRecoveryEnvelope::fromJson(const JsonObject& json)
{
    ChatRecoveryEnvelope result;
    result.version = integerOf(json.value(u"version"));
    result.kdf = e2ee::map(json.value(u"kdf"));
    result.salt = fieldText(json.value(u"salt"));
    result.nonce = fieldText(json.value(u"nonce"));
    result.envelope = fieldText(json.value(u"envelope"));
    result.signature = fieldText(json.value(u"signature"));
    return result;
}

void ChatRecoveryEnvelope::validate() const
{
    if (!kdfOf(kdf) || version <= 0 || e2ee::b64decode(signature).size() != kSignatureSize) {
        throw FormatError(QStringLiteral("unsupported recovery envelope"));
    }
}

JsonObject ChatRecoveryEnvelope::currentDescriptor()
{
    return JsonObject{
        {QStringLiteral("name"), QStringLiteral("hkdf-sha256")},
        {QStringLiteral("version"), 1},
        {QStringLiteral("input"), QStringLiteral("256-bit-recovery-secret")},
        {QStringLiteral("salt_bytes"), 32},
        {QStringLiteral("info"), QStringLiteral("vesk-e2ee-recovery-kek-v2")},
        {QStringLiteral("output_bytes"), 32},
    };
}

JsonObject ChatRecoveryEnvelope::argon2idDescriptor()
{
    return JsonObject{
        {QStringLiteral("name"), QStringLiteral("argon2id")},
        {QStringLiteral("version"), 19},
        {QStringLiteral("input"), QStringLiteral("256-bit-recovery-secret")},
        {QStringLiteral("memory_kib"), 65536},
        {QStringLiteral("iterations"), 3},
        {QStringLiteral("parallelism"), 1},
        {QStringLiteral("output_bytes"), 32},
    };
}

std::optional<ChatRecoveryEnvelope::Kdf> ChatRecoveryEnvelope::kdfOf(const JsonObject& descriptor)
{
    QByteArray text;
    try {
        text = canonicalJsonUtf8(descriptor);
    } catch (const ArgumentError&) {
        // A number past the double range from the service reads as
        // infinity, which no descriptor of ours holds.
        return std::nullopt;
    }
    if (text == canonicalJsonUtf8(currentDescriptor())) {
        return Kdf::Hkdf;
    }
    if (text == canonicalJsonUtf8(argon2idDescriptor())) {
        return Kdf::Argon2id;
    }
    return std::nullopt;
}

QByteArray ChatRecoveryEnvelope::encryptionAad(qint64 userId, const QString& publicKeyText, qint64 version,
                                               const JsonObject& kdf, const QString& salt, const QString& nonce)
{
    return canonicalJsonUtf8(
        boundFields("vesk-e2ee-recovery-envelope-v1-aead", userId, publicKeyText, version, kdf, salt, nonce));
}

QByteArray ChatRecoveryEnvelope::signedPayload(qint64 userId, const QString& publicKeyText, qint64 version,
                                               const JsonObject& kdf, const QString& salt, const QString& nonce,
                                               const QString& envelope)
{
    JsonObject payload = boundFields("vesk-e2ee-recovery-envelope-v1", userId, publicKeyText, version, kdf, salt, nonce);
    payload.insert(QStringLiteral("envelope"), envelope);
    return canonicalJsonUtf8(payload);
}

} // namespace vesk
