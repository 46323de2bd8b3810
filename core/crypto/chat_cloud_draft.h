#pragma once

#include "core/json/json_value.h"

#include <QStringView>

namespace vesk {

class Ed25519KeyPair;
class RandomSource;

// A draft saved on the service, sealed so that only the account's devices
// open it: AES-256-GCM under an HKDF key of the account identity seed for
// the conversation, bound to the user id and the conversation.
class ChatCloudDraft {
public:
    static constexpr int kVersion = 1;

    // {version, nonce, ciphertext, mac} of the draft's JSON text, with a
    // fresh nonce from `random`.
    [[nodiscard]] static JsonObject seal(const JsonObject& draft, QStringView conversationId, qint64 userId,
                                         const Ed25519KeyPair& identity, RandomSource& random);
    // Before any key is read: ArgumentError for a `version` that is not a
    // number, "unsupported_draft_encryption" unless its integer part is 1.
    static void requireSupportedVersion(const JsonObject& sealed);
    // The draft. "invalid base64url" for a field that is not strict, the
    // cipher's authentication error for another key, conversation, user or
    // a changed field, "invalid_cloud_draft" for a text that is not an object.
    [[nodiscard]] static JsonObject open(const JsonObject& sealed, QStringView conversationId, qint64 userId,
                                         const Ed25519KeyPair& identity);
};

} // namespace vesk
