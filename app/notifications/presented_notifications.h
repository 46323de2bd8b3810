#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace vesk {

// What one account's banner ledger remembers: every presented notification
// with its creation time, and the cutoff below which nothing is presented
// again (raised when old entries are evicted).
struct PresentedNotifications {
    // Milliseconds since the epoch (UTC).
    qint64 cutoff = 0;
    QHash<QString, qint64> ids;

    friend bool operator==(const PresentedNotifications&, const PresentedNotifications&) = default;
};

inline constexpr qsizetype kPresentedNotificationsCapacity = 2048;

// Percent-encoding as a URI component: everything but ALPHA DIGIT and
// - _ . ! ~ * ' ( ) is encoded from UTF-8 in upper-case hex.
[[nodiscard]] QString encodeUriComponent(const QString& text);

// "notification_presented_v1." + the encoded account identifier.
[[nodiscard]] QString presentedNotificationsKey(const QString& accountId);

// {"cutoff": …, "ids": {…}}.
[[nodiscard]] QString encodePresentedNotifications(const PresentedNotifications& record);
// None when the text is not JSON or not of that shape; numbers are
// truncated to integers.
[[nodiscard]] std::optional<PresentedNotifications> decodePresentedNotifications(const QString& text);

// The record with id → createdMillis added, or none when the id is known or
// its time is not later than the cutoff. Past the capacity the earliest
// entries go (the new one among them, possibly) and the cutoff rises to the
// latest time removed.
[[nodiscard]] std::optional<PresentedNotifications>
withPresentedNotification(const PresentedNotifications& record, const QString& id, qint64 createdMillis,
                          qsizetype capacity = kPresentedNotificationsCapacity);

} // namespace vesk
