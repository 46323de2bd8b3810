#pragma once

#include "core/crypto/chat_public_device_bundle.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/primitives/x25519.h"
#include "core/json/json_value.h"
#include "core/util/instant.h"
#include "core/util/secure_bytes.h"

#include <QString>

#include <vector>

namespace vesk {

class Clock;
class RandomSource;

// One pre-key of a device: its identifier and its X25519 pair.
struct ChatPreKey {
    qint64 id = 0;
    X25519KeyPair pair;
};
// Pre-keys in insertion order, the order their JSON keeps.
using ChatPreKeys = std::vector<ChatPreKey>;

// The key set of one device of an account: a copy of the account identity
// (Ed25519), the device's X25519 identity and Ed25519 signing keys, the
// current signed pre-key with its signature, the current batch of one-time
// pre-keys, and the older pre-keys still kept for messages under way.
//
// It owns its key pairs (move-only); every operation that makes a new set
// copies them, so each set is destroyed on its own. After `destroy` every
// use that needs a private or public key throws StateError. Each pair is
// built from its private bytes, so its public half always belongs to it.
//
// Rotation keeps the previous signed pre-keys n and n-1 and the retired
// one-time batches of those two identifiers, and lets the rest go: a
// replaced key stays usable for at least one rotation period (30 days),
// while initial messages aimed at older keys lose nothing they could still
// protect.
class ChatDeviceKeyMaterial {
public:
    static constexpr int kVersion = 4;
    static constexpr qint64 kSignedPreKeyLifetimeSeconds = 2592000;
    static constexpr int kOneTimePreKeyCount = 50;
    static constexpr int kMaxRegistrationId = 16380;
    static constexpr qint64 kMaxKeyId = 2147483647;

    struct Fields {
        QString deviceId;
        int registrationId = 0;
        Ed25519KeyPair accountIdentity;
        X25519KeyPair identity;
        Ed25519KeyPair signing;
        qint64 signedPreKeyId = 0;
        X25519KeyPair signedPreKey;
        Instant signedPreKeyCreatedAt;
        Instant signedPreKeyExpiresAt;
        SecureBytes signedPreKeySignature;
        ChatPreKeys oneTimePreKeys;
        ChatPreKeys previousSignedPreKeys = {};
        ChatPreKeys retiredOneTimePreKeys = {};
    };

    explicit ChatDeviceKeyMaterial(Fields fields) noexcept : m_fields(std::move(fields)) {}
    ChatDeviceKeyMaterial(ChatDeviceKeyMaterial&&) noexcept = default;
    ChatDeviceKeyMaterial& operator=(ChatDeviceKeyMaterial&&) noexcept = default;

    // A new device: random identifiers, fresh keys from `random`, signed
    // pre-key 1 valid for 30 days from `clock`'s now, one-time pre-keys 10-59.
    [[nodiscard]] static ChatDeviceKeyMaterial generate(const Ed25519KeyPair& accountIdentity, RandomSource& random,
                                                        const Clock& clock);

    // The next set: signed pre-key n+1, one-time pre-keys (n+1)*1000 ... +49,
    // the current ones kept as previous and retired within the bounds above.
    [[nodiscard]] ChatDeviceKeyMaterial rotateSignedPreKey(RandomSource& random, const Clock& clock) const;

    // The stored form. Throws StateError once destroyed.
    [[nodiscard]] JsonObject toJson() const;
    // Reads the stored form; FormatError with the stored form's messages
    // ("unsupported device key material", "invalid registration id",
    // "invalid base64url", "invalid private key material", "invalid positive
    // integer", or the date parser's) for anything else, whatever its shape.
    [[nodiscard]] static ChatDeviceKeyMaterial fromJson(const JsonObject& json);

    // Overwrites every private key and the signature with zeros and empties
    // the pre-key maps.
    void destroy() noexcept;
    [[nodiscard]] bool isDestroyed() const noexcept { return m_destroyed; }

    [[nodiscard]] ChatPublicDeviceBundle publicBundle(qint64 userId) const;
    // The bundle's JSON, then device_label, platform, one_time_prekeys (by
    // identifier ascending), their signature and the recovery object.
    [[nodiscard]] JsonObject registrationBody(const JsonObject& recovery, qint64 userId) const;

    // The object a signed pre-key's signature covers (as canonical JSON);
    // times in whole seconds since the epoch.
    [[nodiscard]] static JsonObject signedPreKeyPayload(const QString& deviceId, qint64 keyId,
                                                        const QString& publicKey, qint64 createdAtSeconds,
                                                        qint64 expiresAtSeconds);

    [[nodiscard]] const QString& deviceId() const noexcept { return m_fields.deviceId; }
    [[nodiscard]] int registrationId() const noexcept { return m_fields.registrationId; }
    [[nodiscard]] const Ed25519KeyPair& accountIdentity() const noexcept { return m_fields.accountIdentity; }
    [[nodiscard]] const X25519KeyPair& identity() const noexcept { return m_fields.identity; }
    [[nodiscard]] const Ed25519KeyPair& signing() const noexcept { return m_fields.signing; }
    [[nodiscard]] qint64 signedPreKeyId() const noexcept { return m_fields.signedPreKeyId; }
    [[nodiscard]] const X25519KeyPair& signedPreKey() const noexcept { return m_fields.signedPreKey; }
    [[nodiscard]] Instant signedPreKeyCreatedAt() const noexcept { return m_fields.signedPreKeyCreatedAt; }
    [[nodiscard]] Instant signedPreKeyExpiresAt() const noexcept { return m_fields.signedPreKeyExpiresAt; }
    [[nodiscard]] QByteArray signedPreKeySignature() const { return m_fields.signedPreKeySignature.view().toByteArray(); }
    [[nodiscard]] const ChatPreKeys& oneTimePreKeys() const noexcept { return m_fields.oneTimePreKeys; }
    [[nodiscard]] const ChatPreKeys& previousSignedPreKeys() const noexcept { return m_fields.previousSignedPreKeys; }
    [[nodiscard]] const ChatPreKeys& retiredOneTimePreKeys() const noexcept { return m_fields.retiredOneTimePreKeys; }

private:
    void requireLive() const;

    Fields m_fields;
    bool m_destroyed = false;
};

} // namespace vesk
