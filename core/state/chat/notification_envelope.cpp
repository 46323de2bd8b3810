#include "core/models/json_readers.h"
#include "core/state/chat/neutral_app_state_chat.h"
#include "core/state/host/state_host.h"
#include "core/util/async/spawn.h"

#include <QSet>

#include <algorithm>

namespace vesk {

namespace {

// Notices that a post or a clip was reposted belong to the vesk's feed, not
// to the notification centre.
bool isRepostNotice(const InAppNotificationItem& item)
{
    const QString kind = item.kind().trimmed().toLower();
    return kind == u"post_repost" || kind == u"short_repost";
}

QList<InAppNotificationItem> envelopeRows(const JsonObject& answer)
{
    QList<InAppNotificationItem> rows;
    for (const QStringView key : {u"results", u"latest_results", u"notifications", u"items", u"data"}) {
        if (!answer.contains(key)) {
            continue;
        }
        for (const JsonObject& row : models::list(answer.value(key))) {
            InAppNotificationItem item = InAppNotificationItem::fromJson(row);
            if (!isRepostNotice(item)) {
                rows.append(std::move(item));
            }
        }
        break;
    }
    return rows;
}

} // namespace

void NeutralAppStateChat::applyNotificationsEnvelope(const JsonObject& answer, bool applyCounts, bool applySettings,
                                                     bool replaceRows, bool applyRows)
{
    if (applyRows) {
        const QList<InAppNotificationItem> rows = envelopeRows(answer);
        if (replaceRows) {
            QSet<QString> ids;
            for (const InAppNotificationItem& row : rows) {
                ids.insert(row.id());
            }
            notifications.erase(std::remove_if(notifications.begin(), notifications.end(),
                                               [&ids](const InAppNotificationItem& item) {
                                                   return !ids.contains(item.id());
                                               }),
                                notifications.end());
        }
        if (!rows.isEmpty()) {
            upsertNotifications(rows);
            headId = notifications.isEmpty() ? QString() : notifications.first().id();
        } else if (replaceRows) {
            headId.clear();
            const QString latest = models::str(answer.value(u"latest_top_id")).trimmed();
            if (!latest.isEmpty()) {
                headId = latest;
            }
        }
    }
    if (applyCounts) {
        const JsonValue& countsValue = answer.value(u"counts");
        if (countsValue.isObject()) {
            counts = NotificationCounts::fromJson(countsValue.toObject());
        } else if (answer.contains(u"unread_count")) {
            counts = NotificationCounts({.total = models::readInt(answer.value(u"unread_count"))});
        }
    }
    if (applySettings && pulse.settingsSavesInFlight == 0) {
        const JsonValue& settings = answer.value(u"settings");
        if (settings.isObject() && !settings.toObject().isEmpty()) {
            notificationSettings = NotificationSettingsSnapshot::fromJson(settings.toObject());
        }
    }
}

void NeutralAppStateChat::upsertNotifications(const QList<InAppNotificationItem>& items)
{
    if (items.isEmpty()) {
        return;
    }
    QList<InAppNotificationItem> merged;
    QHash<QString, qsizetype> index;
    for (const InAppNotificationItem& item : notifications) {
        if (isRepostNotice(item)) {
            continue;
        }
        index.insert(item.id(), merged.size());
        merged.append(item);
    }
    for (const InAppNotificationItem& item : items) {
        const auto at = index.constFind(item.id());
        if (at == index.constEnd()) {
            index.insert(item.id(), merged.size());
            merged.append(item);
            continue;
        }
        const InAppNotificationItem& stored = merged[*at];
        if (stored.isRead() && !item.isRead() && item.updatedAt() <= stored.updatedAt()) {
            InAppNotificationItem::Fields fields{item.id(),        item.kind(),      item.category(), item.title(),
                                                 item.body(),      item.deepLink(),  item.objectType(),
                                                 item.objectId(),  item.data(),      true,
                                                 item.createdAt(), item.updatedAt(), stored.readAt(),
                                                 item.actor()};
            merged[*at] = InAppNotificationItem(std::move(fields));
        } else {
            merged[*at] = item;
        }
    }
    std::stable_sort(merged.begin(), merged.end(), [](const InAppNotificationItem& a, const InAppNotificationItem& b) {
        if (a.createdAt() != b.createdAt()) {
            return a.createdAt() > b.createdAt();
        }
        bool aNumber = false;
        bool bNumber = false;
        const qint64 aId = a.id().toLongLong(&aNumber);
        const qint64 bId = b.id().toLongLong(&bNumber);
        return aNumber && bNumber ? aId > bId : a.id() > b.id();
    });
    notifications = std::move(merged);
}

void NeutralAppStateChat::upsertChatThread(const ChatThread& thread)
{
    for (ChatThread& existing : threads) {
        if (existing.id() == thread.id()) {
            existing = thread;
            return;
        }
    }
    threads.prepend(thread);
}

void NeutralAppStateChat::startRealtime()
{
    realtimeRunning = m_host.isAuthenticated();
}

void NeutralAppStateChat::scheduleNotificationPulse(qint64 delayMs)
{
    if (!pulse.active || !m_host.isAuthenticated() || m_host.appLocked()) {
        return;
    }
    pulse.timer.cancel();
    pulseDelays.append(delayMs);
    pulse.timer = m_host.timers().schedule(delayMs * 1000, [this] {
        pulse.timer = TimerHandle();
        spawn(m_host.asyncRuntime(), runNotificationPulseCycle());
    });
}

} // namespace vesk
