#pragma once

#include "core/json/json_value.h"

#include <QString>

#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

namespace vesk {

// What the chat state gives to build the v4 bundle of one direct message.
struct ChatE2EEV4DirectBodyRequest {
    // A binding of the message's single attachment; empty for none.
    JsonObject attachment = {};
    // Bindings of an album's attachments; empty for none.
    JsonArray attachments = {};
    QString clientMessageId;
    std::function<bool()> isCurrent;
    QString messageType = QStringLiteral("text");
    QString plaintext;
    qint64 recipientUserId = 0;
    QString sessionId;
    // The direct chat's server identifier.
    QString threadId;
    qint64 userId = 0;
};

// One received direct message row, as the chat state hands it over.
struct ChatE2EEV4ReceivedDirectMessage {
    JsonObject bundle;
    QString clientMessageId;
    std::function<bool()> isCurrent;
    // Sent by this account, from any of its devices.
    bool ownMessage = false;
    QString messageType = QStringLiteral("text");
    // For the account's own messages, the chat peer.
    qint64 recipientUserId = 0;
    // The row's sender.
    qint64 senderUserId = 0;
    QString sessionId;
    QString threadId;
    qint64 userId = 0;
};

// One device the service lists for the own account, as the security
// settings show it.
struct ChatE2EEV4DeviceInfo {
    QString id;
    QString deviceLabel;
    QString platform;
    bool isCurrent = false;
    std::optional<QDateTime> lastSeenAt;
    std::optional<QDateTime> revokedAt;

    // Never throws: missing texts read as empty, `is_current` is true only
    // for JSON true, dates that do not read are none.
    [[nodiscard]] static ChatE2EEV4DeviceInfo fromJson(const JsonObject& json);
    // The listing's `devices`: every non-empty object in order; anything
    // else is skipped, and a value that is not a list lists nothing.
    [[nodiscard]] static QList<ChatE2EEV4DeviceInfo> listFromJson(const JsonValue& devices);
};

} // namespace vesk
