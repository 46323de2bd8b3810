#include "core/crypto/chat_ratchet_envelope.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/chat_x3dh_values.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/secret_scratch.h"

namespace vesk {

using crypto_detail::throwFormatError;

QString ratchetSchemeName()
{
    return QStringLiteral("x25519-double-ratchet-aes-gcm-v4");
}

JsonObject ChatRatchetHeader::toJson() const
{
    return JsonObject{
        {QStringLiteral("dh"), b64(dh)},
        {QStringLiteral("pn"), pn},
        {QStringLiteral("n"), n},
    };
}

ChatRatchetHeader ChatRatchetHeader::fromJson(const JsonObject& json)
{
    ChatRatchetHeader header;
    header.dh = x3dh::xPublic(json.value(u"dh"));
    header.pn = x3dh::ratchetCounter(json.value(u"pn"));
    header.n = x3dh::ratchetCounter(json.value(u"n"));
    return header;
}

JsonObject ChatRatchetEnvelope::toJson() const
{
    return JsonObject{
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("scheme"), ratchetSchemeName()},
        {QStringLiteral("session_id"), sessionId},
        {QStringLiteral("header"), header.toJson()},
        {QStringLiteral("nonce"), b64(nonce)},
        {QStringLiteral("ciphertext"), b64(ciphertext)},
        {QStringLiteral("mac"), b64(mac)},
    };
}

ChatRatchetEnvelope ChatRatchetEnvelope::fromJson(const JsonObject& json)
{
    const JsonValue& version = json.value(u"version");
    const JsonValue& scheme = json.value(u"scheme");
    const JsonValue& header = json.value(u"header");
    if (!version.isInt() || version.toInt() != kVersion || !scheme.isString()
        || scheme.toString() != ratchetSchemeName() || !header.isObject()) {
        throwFormatError("unsupported ratchet envelope");
    }
    ChatRatchetEnvelope envelope;
    envelope.sessionId = fieldText(json.value(u"session_id"));
    envelope.header = ChatRatchetHeader::fromJson(header.toObject());
    envelope.nonce = e2ee::b64decode(json.value(u"nonce"));
    envelope.ciphertext = e2ee::b64decode(json.value(u"ciphertext"));
    envelope.mac = e2ee::b64decode(json.value(u"mac"));
    envelope.validate();
    return envelope;
}

void ChatRatchetEnvelope::validate() const
{
    if (sessionId.trimmed().isEmpty() || nonce.size() != kNonceSize || mac.size() != kTagSize
        || ciphertext.size() > kMaxCiphertextSize || header.pn < 0 || header.n < 0) {
        throwFormatError("invalid ratchet envelope");
    }
    if (!x3dh::isUsableX25519Public(header.dh)) {
        throwFormatError("invalid ratchet header key");
    }
}

} // namespace vesk
