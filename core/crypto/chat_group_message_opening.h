#pragma once

#include "core/crypto/chat_double_ratchet_state.h"
#include "core/crypto/chat_ratchet_envelope.h"
#include "core/crypto/chat_x3dh.h"
#include "core/json/json_value.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesk {

class ChatDeviceKeyMaterial;
class Clock;
class RandomSource;

// This device's distribution in a group bundle.
struct ChatGroupMessageRoute {
    QString senderDeviceId;
    JsonObject entry;
    ChatRatchetEnvelope envelope;
};

// The sender device's signing key and signature as the bundle names them,
// not yet trusted: the key counts only once the sender's account vouches
// for it (the stored record, or the bundle of the session being accepted).
struct ChatGroupBundleSignature {
    QByteArray signingKey;
    QByteArray signature;
};

struct ChatGroupMessageOpened {
    QString plaintext;
    ChatDoubleRatchetState state;
    // A session the message opened: the verified sender and the key set
    // without the one-time pre-key used (the caller stores or destroys it).
    std::optional<ChatX3dhAcceptance> accepted;
    // The account key the initial message names, for the caller's key
    // transparency check (empty for a held session or the own account).
    QString senderAccountIdentityPublicKey;
    // b64 of the signing key the signature verified under.
    QString signingKey;
};

// The synchronous core of receiving a v5 group message: nothing is read or
// stored here. Failures throw ChatE2EEV4Exception, ChatGroupSenderKeyException,
// the format errors of the envelope, the initial message and the bundles,
// or the pairwise cipher's authentication error.
namespace chat_group_message {

// The eleven header keys taken from the bundle as they are, validated.
[[nodiscard]] JsonObject header(const JsonObject& bundle);
// "group_e2ee_v5_binding_mismatch" unless the header names this group,
// sender, message and (trimmed, lower-cased) type.
void requireBinding(const JsonObject& header, const QString& groupId, qint64 senderUserId,
                    const QString& clientMessageId, const QString& messageType);
// "invalid_group_sender_signature" unless 32 and 64 bytes (strict base64url).
[[nodiscard]] ChatGroupBundleSignature signatureOf(const JsonObject& bundle);
// "group_message_not_routed_to_this_device" without an entry for this
// account and device.
[[nodiscard]] ChatGroupMessageRoute route(const JsonObject& bundle, qint64 ownUserId, const QString& ownDeviceId);
// What the sender bound a distribution for `targetUserId` to.
[[nodiscard]] QByteArray distributionAad(const JsonObject& header, qint64 targetUserId);

// Opens the routed distribution on `session` (the stored one of its session
// id; `signingRecord` the stored signing key of the sender device) or on the
// session its initial message starts, verifies the bundle's signature under
// the key so established, checks the distribution against the header and
// decrypts the message with the chain key it carries.
[[nodiscard]] ChatGroupMessageOpened open(const ChatGroupMessageRoute& route, const JsonObject& bundle,
                                          const JsonObject& header, const QString& ciphertext, const QString& nonce,
                                          const std::optional<ChatDoubleRatchetState>& session,
                                          const std::optional<QString>& signingRecord,
                                          const ChatDeviceKeyMaterial& own, qint64 ownUserId, qint64 senderUserId,
                                          RandomSource& random, const Clock& clock);

} // namespace chat_group_message
} // namespace vesk
