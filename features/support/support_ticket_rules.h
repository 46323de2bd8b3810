#pragma once

#include "core/json/json_value.h"

#include <QColor>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace vesk::support {

inline constexpr qint64 kMaxAttachmentBytes = 10485760;
inline constexpr int kMaxSubjectLength = 160;
inline constexpr int kMaxBodyLength = 8000;
inline constexpr int kMinTextLength = 4;

// The text and the colour of a ticket status; none is the palette's muted
// colour ("closed").
[[nodiscard]] QString statusText(const QString& status);
[[nodiscard]] std::optional<QColor> statusColor(const QString& status);

// The ticket's keys as the screens read them.
[[nodiscard]] QString ticketId(const JsonObject& ticket);
[[nodiscard]] QString ticketSubject(const JsonObject& ticket);
[[nodiscard]] QString ticketStatus(const JsonObject& ticket);
// The integer part of a number; anything else 0.
[[nodiscard]] qint64 ticketUnread(const JsonObject& ticket);

// What a ticket card shows: "id", "subject", "statusText", "statusColor"
// ("#AARRGGBB", empty for the muted colour), "unread" and
// "badgeShown".
[[nodiscard]] QVariantMap ticketCard(const JsonObject& ticket);

// One conversation bubble: "fromSupport", "sender", "body", "hasAttachment",
// "attachmentName" and "attachmentUrl" (the text form of its "url").
[[nodiscard]] QVariantMap messageBubble(const JsonValue& message);
[[nodiscard]] QVariantList messageBubbles(const JsonObject& ticket);

// The topics of a new ticket in menu order: {"value", "text"}.
[[nodiscard]] QVariantList topics();

// "/support/tickets/" + the id as one encoded segment + "/"; throws
// ArgumentError for "", "." and "..".
[[nodiscard]] QString ticketPath(const QString& id);

// The lower-cased part after the last "." of name (of path when name has
// none) is one of jpg, jpeg, png, webp, pdf and txt.
[[nodiscard]] bool isAllowedAttachment(const QString& name, const QString& path);

} // namespace vesk::support
