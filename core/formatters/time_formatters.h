#pragma once

#include "core/util/instant.h"

#include <QString>

#include <optional>

namespace vesk {
class Clock;
}

// Moments as the short Russian texts of feeds, chats, stories and comments.
// "Now" is the injected clock's; calendar fields are read in the system's
// local time zone.
namespace vesk::formatters {

// "только что", "5 мин", "3 ч", "вчера", "4 д", then "dd.MM".
[[nodiscard]] QString relativeTime(Instant t, const Clock& clock);

[[nodiscard]] QString formatLastSeenStatus(Instant t, const Clock& clock);

// "онлайн", the last-seen line, or hiddenText while presence is hidden or
// the moment unknown.
[[nodiscard]] QString formatPresenceStatus(bool isOnline, std::optional<Instant> lastSeenAt, bool presenceVisible,
                                           const Clock& clock,
                                           const QString& hiddenText = QStringLiteral("был(а) недавно"));

// Today and yesterday the time of day, the weekday within the week, else
// the full date; empty without a moment. Days are counted on calendar dates,
// so a daylight-saving change never shifts them.
[[nodiscard]] QString formatChatListTimestamp(std::optional<Instant> t, const Clock& clock);

[[nodiscard]] QString storyPublicationTime(Instant t, const Clock& clock);

[[nodiscard]] QString commentTimestamp(Instant t, bool edited, const Clock& clock);

// "05.03.2026": day, month and year of the local date.
[[nodiscard]] QString chatDateLabel(Instant t);

} // namespace vesk::formatters
