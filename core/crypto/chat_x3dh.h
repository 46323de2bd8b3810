#pragma once

#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_double_ratchet.h"
#include "core/crypto/chat_remote_device_bundle.h"
#include "core/crypto/chat_x3dh_initial_message.h"
#include "core/util/secure_bytes.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace vesk {

class Clock;
class RandomSource;

struct ChatX3dhInitiation {
    ChatDoubleRatchetState state;
    ChatX3dhInitialMessage initial;
};

struct ChatX3dhAcceptance {
    ChatDoubleRatchetState state;
    ChatRemoteDeviceBundle sender;
    // The responder's key set without the one-time pre-key this session
    // used: the caller stores it (and destroys both sets) once the session
    // is committed. Nothing here is persisted.
    ChatDeviceKeyMaterial material;
};

// Destroys an accepted session's key set however the receiving that made it ends.
struct ChatX3dhAcceptanceWipe {
    std::optional<ChatX3dhAcceptance>& accepted;
    ~ChatX3dhAcceptanceWipe()
    {
        if (accepted) {
            accepted->material.destroy();
        }
    }
};

// Opens pairwise sessions between devices with X3DH over X25519, bundles
// checked with Ed25519 ("x3dh-x25519-ed25519-v1"). Keeps no state of its
// own: the device key material is the caller's, passed in on each call and
// never changed here. Failures throw FormatError (StateError for a broken
// derivation) and leave nothing behind.
class ChatX3dh {
public:
    ChatX3dh(RandomSource& random, const Clock& clock) noexcept
        : m_random(random), m_clock(clock), m_ratchet(random, clock)
    {
    }

    // Checks the peer device (its signed pre-key must still be fresh), and
    // opens the session as initiator with the initial message to send.
    [[nodiscard]] ChatX3dhInitiation initiate(const ChatDeviceKeyMaterial& own, qint64 ownUserId,
                                              const QString& peerAccountIdentityPublicKey,
                                              const JsonObject& peerDevice, qint64 peerUserId) const;

    // Opens the session an initial message asks for, as responder. FormatError
    // "X3DH target mismatch", "X3DH loopback is not allowed", "X3DH one-time
    // prekey unavailable", the sender bundle's errors or the ratchet's.
    [[nodiscard]] ChatX3dhAcceptance accept(const ChatX3dhInitialMessage& message, const ChatDeviceKeyMaterial& own,
                                            qint64 ownUserId) const;

    // HKDF-SHA-256 over three or four concatenated agreements (96 or 128
    // bytes, else FormatError "invalid X3DH input"), bound to both devices,
    // both account keys and the session.
    [[nodiscard]] static SecureBytes deriveSharedSecret(QByteArrayView agreements,
                                                        const QString& initiatorAccountKey,
                                                        const QString& initiatorDeviceId,
                                                        const QString& responderAccountKey,
                                                        const QString& responderDeviceId, const QString& sessionId);

private:
    RandomSource& m_random;
    const Clock& m_clock;
    ChatDoubleRatchet m_ratchet;
};

} // namespace vesk
