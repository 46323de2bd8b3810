#pragma once

// The fixed receiving device of the message fuzz targets: its key set and
// one session "fuzz-session" towards "fuzz-sender-device" that can receive.
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_double_ratchet_state.h"
#include "core/crypto/primitives/x25519.h"
#include "core/util/sha256.h"

namespace vesk::fuzz {

inline X25519KeyPair x25519(const char* label)
{
    return X25519KeyPair::fromPrivateKey(sha256(label));
}

inline ChatDeviceKeyMaterial device()
{
    ChatPreKeys oneTime;
    oneTime.push_back(ChatPreKey{10, x25519("vesk fuzz direct one-time 10")});
    return ChatDeviceKeyMaterial(ChatDeviceKeyMaterial::Fields{
        .deviceId = QStringLiteral("fuzz-recipient-device"),
        .registrationId = 9,
        .accountIdentity = Ed25519KeyPair::fromSeed(sha256("vesk fuzz direct identity")),
        .identity = x25519("vesk fuzz direct x3dh identity"),
        .signing = Ed25519KeyPair::fromSeed(sha256("vesk fuzz direct signing")),
        .signedPreKeyId = 1,
        .signedPreKey = x25519("vesk fuzz direct prekey 1"),
        .signedPreKeyCreatedAt = Instant::fromSeconds(1717243200),
        .signedPreKeyExpiresAt = Instant::fromSeconds(1719835200),
        .signedPreKeySignature = SecureBytes(QByteArray(64, '\x01')),
        .oneTimePreKeys = std::move(oneTime),
    });
}

// A session "fuzz-session" towards "fuzz-sender-device" that can receive.
inline ChatDoubleRatchetState session()
{
    const X25519KeyPair local = x25519("vesk fuzz direct ratchet");
    return ChatDoubleRatchetState(ChatDoubleRatchetState::Fields{
        .sessionId = QStringLiteral("fuzz-session"),
        .localDeviceId = QStringLiteral("fuzz-recipient-device"),
        .remoteDeviceId = QStringLiteral("fuzz-sender-device"),
        .rootKey = SecureBytes(sha256("vesk fuzz direct root")),
        .localRatchetPrivateKey = local.privateKey().copy(),
        .localRatchetPublicKey = local.publicKey(),
        .remoteRatchetPublicKey = x25519("vesk fuzz direct remote ratchet").publicKey(),
        .receivingChainKey = SecureBytes(sha256("vesk fuzz direct receiving chain")),
        .createdAt = Instant::fromSeconds(1717243200),
        .lastUsedAt = Instant::fromSeconds(1717243200),
    });
}

} // namespace vesk::fuzz
