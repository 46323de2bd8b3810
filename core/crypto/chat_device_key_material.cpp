#include "core/crypto/chat_device_key_material.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/primitives/key_pair_state.h"
#include "core/crypto/secret_scratch.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "core/util/uuid.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace vesk {

namespace {

using crypto_detail::b64OfSecret;
using crypto_detail::isAllZero;
using crypto_detail::throwFormatError;
using crypto_detail::WipedOnExit;

constexpr qint64 kFirstOneTimePreKeyId = 10;
constexpr qint64 kMicrosPerSecond = 1000000;

JsonObject pairJson(const SecureBytes& privateKey, const QByteArray& publicKey)
{
    return JsonObject{
        {QStringLiteral("private_key"), b64OfSecret(privateKey)},
        {QStringLiteral("public_key"), b64(publicKey)},
    };
}

JsonObject pairJson(const X25519KeyPair& pair)
{
    return pairJson(pair.privateKey(), pair.publicKey());
}

JsonObject pairJson(const Ed25519KeyPair& pair)
{
    return pairJson(pair.seed(), pair.publicKey());
}

JsonObject preKeysJson(const ChatPreKeys& preKeys)
{
    JsonObject object;
    for (const ChatPreKey& preKey : preKeys) {
        object.insert(QString::number(preKey.id), pairJson(preKey.pair));
    }
    return object;
}

// A stored pair: both halves strict base64url of 32 bytes, a public half
// that is not all zeros and that belongs to the private one. The pair is
// built from the private bytes, so a damaged record can never sign for a
// key it does not hold.
template <typename Pair, typename Build>
Pair readPair(const JsonValue& value, Build build)
{
    const JsonObject& object = value.toObject();
    QByteArray privateKey = b64decodeStrict(fieldText(object.value(u"private_key")));
    const WipedOnExit wiped{privateKey};
    const QByteArray publicKey = b64decodeStrict(fieldText(object.value(u"public_key")));
    if (privateKey.size() != 32 || publicKey.size() != 32 || isAllZero(publicKey)) {
        throwFormatError("invalid private key material");
    }
    Pair pair = build(QByteArrayView(privateKey));
    if (!constantTimeEquals(pair.publicKey(), publicKey)) {
        pair.destroy();
        throwFormatError("invalid private key material");
    }
    return pair;
}

X25519KeyPair readX25519(const JsonValue& value)
{
    return readPair<X25519KeyPair>(value, [](QByteArrayView bytes) { return X25519KeyPair::fromPrivateKey(bytes); });
}

Ed25519KeyPair readEd25519(const JsonValue& value)
{
    return readPair<Ed25519KeyPair>(value, [](QByteArrayView bytes) { return Ed25519KeyPair::fromSeed(bytes); });
}

// An identifier from 1 to 2^31-1, given as an integer or as decimal digits.
qint64 positiveId(const JsonValue& value)
{
    qint64 id = 0;
    if (value.isInt()) {
        id = value.toInt();
    } else if (value.isString()) {
        const QString text = value.toString();
        const bool digitsOnly = !text.isEmpty() && text.size() <= 10
            && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        id = digitsOnly ? text.toLongLong() : 0;
    }
    if (id < 1 || id > ChatDeviceKeyMaterial::kMaxKeyId) {
        throwFormatError("invalid positive integer");
    }
    return id;
}

ChatPreKeys readPreKeys(const JsonValue& value)
{
    ChatPreKeys preKeys;
    QHash<qint64, size_t> positions;
    for (const JsonObject::Entry& entry : value.toObject()) {
        const qint64 id = positiveId(JsonValue(entry.key));
        X25519KeyPair pair = readX25519(entry.value);
        // A later entry with the same identifier ("7" and "07") takes the
        // earlier one's place, as a map would.
        const auto found = positions.constFind(id);
        if (found != positions.constEnd()) {
            preKeys[*found].pair = std::move(pair);
        } else {
            positions.insert(id, preKeys.size());
            preKeys.push_back(ChatPreKey{id, std::move(pair)});
        }
    }
    return preKeys;
}

Instant readTime(const JsonValue& value)
{
    const std::optional<Instant> time = Instant::parseIso8601(fieldText(value));
    if (!time) {
        throwFormatError("Invalid date format");
    }
    return *time;
}

void destroyAll(ChatPreKeys& preKeys) noexcept
{
    for (ChatPreKey& preKey : preKeys) {
        preKey.pair.destroy();
    }
    preKeys.clear();
}

// The one-time batch made together with signed pre-key `keyId`.
qint64 firstOneTimeIdOf(qint64 keyId) noexcept
{
    return keyId == 1 ? kFirstOneTimePreKeyId : keyId * 1000;
}

bool inBatchOf(qint64 oneTimeId, qint64 keyId) noexcept
{
    const qint64 first = firstOneTimeIdOf(keyId);
    return oneTimeId >= first && oneTimeId < first + ChatDeviceKeyMaterial::kOneTimePreKeyCount;
}

ChatPreKeys freshOneTimePreKeys(qint64 firstId, RandomSource& random)
{
    ChatPreKeys preKeys;
    preKeys.reserve(ChatDeviceKeyMaterial::kOneTimePreKeyCount);
    for (qint64 i = 0; i < ChatDeviceKeyMaterial::kOneTimePreKeyCount; ++i) {
        preKeys.push_back(ChatPreKey{firstId + i, X25519KeyPair::generate(random)});
    }
    return preKeys;
}

SecureBytes signSignedPreKey(const Ed25519KeyPair& signing, const QString& deviceId, qint64 keyId,
                             const X25519KeyPair& signedPreKey, Instant createdAt, Instant expiresAt)
{
    const JsonObject payload = ChatDeviceKeyMaterial::signedPreKeyPayload(
        deviceId, keyId, b64(signedPreKey.publicKey()), createdAt.seconds(), expiresAt.seconds());
    return SecureBytes(signing.sign(canonicalJsonUtf8(payload)));
}

QString newDeviceId(RandomSource& random)
{
    std::array<unsigned char, 16> bytes{};
    random.fillBytes(reinterpret_cast<char*>(bytes.data()), qsizetype(bytes.size()));
    return uuidV4FromBytes(bytes);
}

} // namespace

ChatDeviceKeyMaterial ChatDeviceKeyMaterial::generate(const Ed25519KeyPair& accountIdentity, RandomSource& random,
                                                      const Clock& clock)
{
    QString deviceId = newDeviceId(random);
    Ed25519KeyPair account = accountIdentity.copy();
    X25519KeyPair identity = X25519KeyPair::generate(random);
    Ed25519KeyPair signing = Ed25519KeyPair::generate(random);
    X25519KeyPair signedPreKey = X25519KeyPair::generate(random);
    const Instant createdAt = clock.now();
    const Instant expiresAt = createdAt.plusMicros(kSignedPreKeyLifetimeSeconds * kMicrosPerSecond);
    SecureBytes signature = signSignedPreKey(signing, deviceId, 1, signedPreKey, createdAt, expiresAt);
    ChatPreKeys oneTime = freshOneTimePreKeys(kFirstOneTimePreKeyId, random);
    const int registrationId = int(random.nextInt(kMaxRegistrationId)) + 1;
    return ChatDeviceKeyMaterial(Fields{
        .deviceId = std::move(deviceId),
        .registrationId = registrationId,
        .accountIdentity = std::move(account),
        .identity = std::move(identity),
        .signing = std::move(signing),
        .signedPreKeyId = 1,
        .signedPreKey = std::move(signedPreKey),
        .signedPreKeyCreatedAt = createdAt,
        .signedPreKeyExpiresAt = expiresAt,
        .signedPreKeySignature = std::move(signature),
        .oneTimePreKeys = std::move(oneTime),
    });
}

ChatDeviceKeyMaterial ChatDeviceKeyMaterial::rotateSignedPreKey(RandomSource& random, const Clock& clock) const
{
    requireLive();
    const qint64 current = m_fields.signedPreKeyId;
    const qint64 next = current + 1;
    // Identifiers past 2^31-1 could never be read back.
    if (firstOneTimeIdOf(next) + kOneTimePreKeyCount - 1 > kMaxKeyId) {
        throw StateError(QStringLiteral("signed pre-key identifiers exhausted"));
    }
    const Instant createdAt = clock.now();
    const Instant expiresAt = createdAt.plusMicros(kSignedPreKeyLifetimeSeconds * kMicrosPerSecond);
    X25519KeyPair signedPreKey = X25519KeyPair::generate(random);
    SecureBytes signature =
        signSignedPreKey(m_fields.signing, m_fields.deviceId, next, signedPreKey, createdAt, expiresAt);
    ChatPreKeys oneTime = freshOneTimePreKeys(firstOneTimeIdOf(next), random);

    const auto kept = [current](qint64 keyId) { return keyId == current || keyId == current - 1; };
    ChatPreKeys previous;
    for (const ChatPreKey& preKey : m_fields.previousSignedPreKeys) {
        // The current key is added below, after every older one.
        if (kept(preKey.id) && preKey.id != current) {
            previous.push_back(ChatPreKey{preKey.id, preKey.pair.copy()});
        }
    }
    previous.push_back(ChatPreKey{current, m_fields.signedPreKey.copy()});
    ChatPreKeys retired;
    const auto retiredKept = [&](qint64 oneTimeId) {
        return inBatchOf(oneTimeId, current) || (current > 1 && inBatchOf(oneTimeId, current - 1));
    };
    for (const ChatPreKeys* source : {&m_fields.retiredOneTimePreKeys, &m_fields.oneTimePreKeys}) {
        for (const ChatPreKey& preKey : *source) {
            if (!retiredKept(preKey.id)) {
                continue;
            }
            const auto same = std::find_if(retired.begin(), retired.end(),
                                           [&](const ChatPreKey& kept) { return kept.id == preKey.id; });
            if (same != retired.end()) {
                // A one-time key that is also among the retired ones: the
                // current pair wins, in the retired one's place.
                same->pair = preKey.pair.copy();
            } else {
                retired.push_back(ChatPreKey{preKey.id, preKey.pair.copy()});
            }
        }
    }
    return ChatDeviceKeyMaterial(Fields{
        .deviceId = m_fields.deviceId,
        .registrationId = m_fields.registrationId,
        .accountIdentity = m_fields.accountIdentity.copy(),
        .identity = m_fields.identity.copy(),
        .signing = m_fields.signing.copy(),
        .signedPreKeyId = next,
        .signedPreKey = std::move(signedPreKey),
        .signedPreKeyCreatedAt = createdAt,
        .signedPreKeyExpiresAt = expiresAt,
        .signedPreKeySignature = std::move(signature),
        .oneTimePreKeys = std::move(oneTime),
        .previousSignedPreKeys = std::move(previous),
        .retiredOneTimePreKeys = std::move(retired),
    });
}

JsonObject ChatDeviceKeyMaterial::toJson() const
{
    requireLive();
    return JsonObject{
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("device_id"), m_fields.deviceId},
        {QStringLiteral("registration_id"), m_fields.registrationId},
        {QStringLiteral("account_identity"), pairJson(m_fields.accountIdentity)},
        {QStringLiteral("identity"), pairJson(m_fields.identity)},
        {QStringLiteral("signing"), pairJson(m_fields.signing)},
        {QStringLiteral("signed_prekey_id"), m_fields.signedPreKeyId},
        {QStringLiteral("signed_prekey"), pairJson(m_fields.signedPreKey)},
        {QStringLiteral("signed_prekey_created_at"), m_fields.signedPreKeyCreatedAt.toIso8601Utc()},
        {QStringLiteral("signed_prekey_expires_at"), m_fields.signedPreKeyExpiresAt.toIso8601Utc()},
        {QStringLiteral("signed_prekey_signature"), b64OfSecret(m_fields.signedPreKeySignature)},
        {QStringLiteral("one_time_prekeys"), preKeysJson(m_fields.oneTimePreKeys)},
        {QStringLiteral("previous_signed_prekeys"), preKeysJson(m_fields.previousSignedPreKeys)},
        {QStringLiteral("retired_one_time_prekeys"), preKeysJson(m_fields.retiredOneTimePreKeys)},
    };
}

ChatDeviceKeyMaterial ChatDeviceKeyMaterial::fromJson(const JsonObject& json)
{
    const JsonValue& version = json.value(u"version");
    if (!version.isInt() || version.toInt() != kVersion || !json.value(u"one_time_prekeys").isObject()) {
        throwFormatError("unsupported device key material");
    }
    QString deviceId = fieldText(json.value(u"device_id"));
    const JsonValue& registration = json.value(u"registration_id");
    if (!registration.isInt() || registration.toInt() < 1 || registration.toInt() > kMaxRegistrationId) {
        throwFormatError("invalid registration id");
    }
    Ed25519KeyPair accountIdentity = readEd25519(json.value(u"account_identity"));
    X25519KeyPair identity = readX25519(json.value(u"identity"));
    Ed25519KeyPair signing = readEd25519(json.value(u"signing"));
    X25519KeyPair signedPreKey = readX25519(json.value(u"signed_prekey"));
    const qint64 signedPreKeyId = positiveId(json.value(u"signed_prekey_id"));
    const Instant createdAt = readTime(json.value(u"signed_prekey_created_at"));
    const Instant expiresAt = readTime(json.value(u"signed_prekey_expires_at"));
    QByteArray signatureBytes = b64decodeStrict(fieldText(json.value(u"signed_prekey_signature")));
    const WipedOnExit wipedSignature{signatureBytes};
    SecureBytes signature(signatureBytes);
    ChatPreKeys oneTime = readPreKeys(json.value(u"one_time_prekeys"));
    ChatPreKeys previous = readPreKeys(json.value(u"previous_signed_prekeys"));
    ChatPreKeys retired = readPreKeys(json.value(u"retired_one_time_prekeys"));
    return ChatDeviceKeyMaterial(Fields{
        .deviceId = std::move(deviceId),
        .registrationId = int(registration.toInt()),
        .accountIdentity = std::move(accountIdentity),
        .identity = std::move(identity),
        .signing = std::move(signing),
        .signedPreKeyId = signedPreKeyId,
        .signedPreKey = std::move(signedPreKey),
        .signedPreKeyCreatedAt = createdAt,
        .signedPreKeyExpiresAt = expiresAt,
        .signedPreKeySignature = std::move(signature),
        .oneTimePreKeys = std::move(oneTime),
        .previousSignedPreKeys = std::move(previous),
        .retiredOneTimePreKeys = std::move(retired),
    });
}

void ChatDeviceKeyMaterial::destroy() noexcept
{
    m_fields.accountIdentity.destroy();
    m_fields.identity.destroy();
    m_fields.signing.destroy();
    m_fields.signedPreKey.destroy();
    destroyAll(m_fields.oneTimePreKeys);
    destroyAll(m_fields.previousSignedPreKeys);
    destroyAll(m_fields.retiredOneTimePreKeys);
    m_fields.signedPreKeySignature.wipe();
    m_destroyed = true;
}

JsonObject ChatDeviceKeyMaterial::signedPreKeyPayload(const QString& deviceId, qint64 keyId, const QString& publicKey,
                                                      qint64 createdAtSeconds, qint64 expiresAtSeconds)
{
    return JsonObject{
        {QStringLiteral("context"), QStringLiteral("vesk-x3dh-signed-prekey-v1")},
        {QStringLiteral("device_id"), deviceId},
        {QStringLiteral("key_id"), keyId},
        {QStringLiteral("public_key"), publicKey},
        {QStringLiteral("created_at"), createdAtSeconds},
        {QStringLiteral("expires_at"), expiresAtSeconds},
    };
}

ChatPublicDeviceBundle ChatDeviceKeyMaterial::publicBundle(qint64 userId) const
{
    requireLive();
    JsonObject signedPreKey = signedPreKeyPayload(m_fields.deviceId, m_fields.signedPreKeyId,
                                                  b64(m_fields.signedPreKey.publicKey()),
                                                  m_fields.signedPreKeyCreatedAt.seconds(),
                                                  m_fields.signedPreKeyExpiresAt.seconds());
    signedPreKey.insert(QStringLiteral("signature"), b64OfSecret(m_fields.signedPreKeySignature));
    ChatPublicDeviceBundle::Fields device{
        .deviceId = m_fields.deviceId,
        .registrationId = m_fields.registrationId,
        .accountIdentityPublicKey = b64(m_fields.accountIdentity.publicKey()),
        .identityPublicKey = b64(m_fields.identity.publicKey()),
        .signingPublicKey = b64(m_fields.signing.publicKey()),
        .signedPreKey = std::move(signedPreKey),
        .accountSignature = {},
    };
    const QByteArray statement = canonicalJsonUtf8(ChatPublicDeviceBundle::accountStatement(userId, device));
    device.accountSignature = b64(m_fields.accountIdentity.sign(statement));
    return ChatPublicDeviceBundle(std::move(device));
}

JsonObject ChatDeviceKeyMaterial::registrationBody(const JsonObject& recovery, qint64 userId) const
{
    JsonObject body = publicBundle(userId).toJson();
    std::vector<const ChatPreKey*> sorted;
    sorted.reserve(m_fields.oneTimePreKeys.size());
    for (const ChatPreKey& preKey : m_fields.oneTimePreKeys) {
        sorted.push_back(&preKey);
    }
    std::sort(sorted.begin(), sorted.end(), [](const ChatPreKey* a, const ChatPreKey* b) { return a->id < b->id; });
    JsonArray list;
    for (const ChatPreKey* preKey : sorted) {
        list.append(JsonObject{
            {QStringLiteral("key_id"), preKey->id},
            {QStringLiteral("public_key"), b64(preKey->pair.publicKey())},
        });
    }
    const JsonObject statement{
        {QStringLiteral("context"), QStringLiteral("vesk-x3dh-one-time-prekeys-v1")},
        {QStringLiteral("device_id"), m_fields.deviceId},
        {QStringLiteral("prekeys"), list},
    };
    const QByteArray signature = m_fields.signing.sign(canonicalJsonUtf8(statement));
    body.insert(QStringLiteral("device_label"), QStringLiteral("Vesk device"));
    body.insert(QStringLiteral("platform"), QStringLiteral("windows"));
    body.insert(QStringLiteral("one_time_prekeys"), std::move(list));
    body.insert(QStringLiteral("one_time_prekeys_signature"), b64(signature));
    body.insert(QStringLiteral("recovery"), recovery);
    return body;
}

void ChatDeviceKeyMaterial::requireLive() const
{
    if (m_destroyed) {
        crypto_detail::throwDestroyedKey();
    }
}

} // namespace vesk
