#pragma once

#include "core/models/in_app_notification_item.h"
#include "core/util/instant.h"

#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <optional>

namespace vesk {

// The identifiers of the notifications already looked at in this run, in
// insertion order; past the capacity the oldest go first.
class ConsideredNotificationIds {
public:
    static constexpr qsizetype kCapacity = 4096;

    [[nodiscard]] bool contains(const QString& id) const { return m_index.contains(id); }
    // Adds once; a known identifier keeps its place.
    void add(const QString& id);
    void trimToCapacity(qsizetype capacity = kCapacity);
    void clear();
    [[nodiscard]] qsizetype size() const { return m_index.size(); }
    // Oldest first.
    [[nodiscard]] QList<QString> toList() const;

private:
    std::deque<QString> m_order;
    QHash<QString, bool> m_index;
};

// The call's status: data "call_status", else the call payload's
// "call_status", else its "status"; lower-cased text.
[[nodiscard]] QString notificationCallStatus(const InAppNotificationItem& item);

// A call notification still ringing: status "ringing", "started" or
// "incoming", created between 5 s in the future and 75 s ago (whole seconds).
[[nodiscard]] bool isFreshCall(const InAppNotificationItem& item, Instant now);

struct NotificationPick {
    InAppNotificationItem item;
    // A fresh call: open the call screen instead of a banner.
    bool incomingCall = false;
};

// One presentable update: seeds the set once (everything but fresh calls),
// picks the candidates (unseen, and unread or a fresh call), remembers every
// identifier and answers the latest fresh call, else the latest candidate;
// on equal times the later one in the list wins.
[[nodiscard]] std::optional<NotificationPick> pickNotificationToPresent(const QList<InAppNotificationItem>& notifications,
                                                                        ConsideredNotificationIds& considered,
                                                                        bool& seeded, Instant now);

} // namespace vesk
