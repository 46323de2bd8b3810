#pragma once

#include "core/json/json_value.h"

#include <QString>

#include <functional>

namespace vesk {

// What the chat state gives to build the v5 body of one group message.
struct ChatE2EEV4GroupBodyRequest {
    // The message's attachment bindings, signed with the bundle; empty for none.
    JsonArray attachments = {};
    QString clientMessageId;
    // The group's server identifier, without the local "group-" prefix.
    QString groupId;
    std::function<bool()> isCurrent;
    QString messageType = QStringLiteral("text");
    QString plaintext;
    QString sessionId;
    qint64 userId = 0;
};

// One received group message row, as the chat state hands it over.
struct ChatE2EEV4ReceivedGroupMessage {
    JsonObject bundle;
    QString ciphertext;
    QString clientMessageId;
    QString groupId;
    std::function<bool()> isCurrent;
    // Sent by this account, from any of its devices.
    bool ownMessage = false;
    QString nonce;
    QString messageType = QStringLiteral("text");
    qint64 senderUserId = 0;
    QString sessionId;
    qint64 userId = 0;
};

} // namespace vesk
