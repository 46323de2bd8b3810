#pragma once

#include "core/crypto/chat_double_ratchet_state.h"
#include "core/crypto/chat_ratchet_envelope.h"
#include "core/crypto/chat_x3dh.h"
#include "core/json/json_value.h"

#include <QString>

#include <optional>

namespace vesk {

class ChatDeviceKeyMaterial;
class Clock;
class RandomSource;

// What the receiver knows of a direct message row besides its bundle: the
// associated data is rebuilt from these, so a row that differs from what
// the sender used fails to decrypt.
struct ChatDirectMessageRow {
    QString clientMessageId;
    QString messageType;
    qint64 recipientUserId = 0;
    qint64 senderUserId = 0;
    QString threadId;
    bool ownMessage = false;
    qint64 ownUserId = 0;
};

// This device's envelope of a bundle.
struct ChatDirectMessageRoute {
    QString senderDeviceId;
    JsonObject entry;
    ChatRatchetEnvelope envelope;
};

struct ChatDirectMessageOpened {
    QString plaintext;
    ChatDoubleRatchetState state;
    // When the message opened a new session: the verified sender and the
    // key set without the one-time pre-key used (the caller stores it with
    // the session, or destroys it).
    std::optional<ChatX3dhAcceptance> accepted;
    // The account key the initial message names (empty for a held session):
    // the caller checks it by key transparency before keeping anything.
    QString senderAccountIdentityPublicKey;
};

// The synchronous core of receiving a v4 direct message: routing, the
// sender's signature and the ratchet, with nothing read or stored. Failures
// throw ChatE2EEV4Exception ("unsupported_e2ee_message",
// "message_not_routed_to_this_device", "ratchet_session_not_found",
// "invalid_e2ee_sender_signature"), the format errors of the envelope, the
// initial message and the bundle, or the cipher's authentication error.
namespace chat_direct_message {

// Decrypted bytes as UTF-8; malformed UTF-8 is a FormatError.
[[nodiscard]] QString strictUtf8(const SecureBytes& bytes);

// The bundle's version and scheme.
void requireSupported(const JsonObject& bundle);

[[nodiscard]] ChatDirectMessageRoute route(const JsonObject& bundle, const QString& ownDeviceId, bool ownMessage);

// Opens the routed envelope on `session` (the stored one of its session id)
// or, without one, on the session its initial message starts. The bundle's
// signature must verify under the sending device's key first: for a held
// session the stored signing record (none refuses), for a new one the key
// of the sender bundle the initial message carries, whose device and user
// must be the bundle's and the row's.
[[nodiscard]] ChatDirectMessageOpened open(const ChatDirectMessageRoute& route, const JsonObject& bundle,
                                           const std::optional<ChatDoubleRatchetState>& session,
                                           const std::optional<QString>& signingRecord,
                                           const ChatDeviceKeyMaterial& own, const ChatDirectMessageRow& row,
                                           RandomSource& random, const Clock& clock);

} // namespace chat_direct_message
} // namespace vesk
