#include "notification_selection.h"

#include "core/models/json_readers.h"

namespace vesk {

void ConsideredNotificationIds::add(const QString& id)
{
    if (m_index.contains(id)) {
        return;
    }
    m_index.insert(id, true);
    m_order.push_back(id);
}

void ConsideredNotificationIds::trimToCapacity(qsizetype capacity)
{
    while (m_index.size() > capacity && !m_order.empty()) {
        m_index.remove(m_order.front());
        m_order.pop_front();
    }
}

void ConsideredNotificationIds::clear()
{
    m_order.clear();
    m_index.clear();
}

QList<QString> ConsideredNotificationIds::toList() const
{
    return QList<QString>(m_order.begin(), m_order.end());
}

QString notificationCallStatus(const InAppNotificationItem& item)
{
    const JsonObject payload = item.callPayload();
    for (const JsonValue* value : {item.data().find(u"call_status"), payload.find(u"call_status"), payload.find(u"status")}) {
        if (value && !value->isNull()) {
            return models::textForm(*value).toLower();
        }
    }
    return {};
}

bool isFreshCall(const InAppNotificationItem& item, Instant now)
{
    if (!item.isChatCall()) {
        return false;
    }
    const QString status = notificationCallStatus(item);
    if (status != QLatin1String("ringing") && status != QLatin1String("started") && status != QLatin1String("incoming")) {
        return false;
    }
    // Truncated toward zero, as whole seconds.
    const qint64 elapsed = (now.micros() - item.createdAt().micros()) / 1'000'000;
    return elapsed >= -5 && elapsed < 75;
}

std::optional<NotificationPick> pickNotificationToPresent(const QList<InAppNotificationItem>& notifications,
                                                          ConsideredNotificationIds& considered, bool& seeded,
                                                          Instant now)
{
    if (!seeded) {
        considered.clear();
        for (const InAppNotificationItem& item : notifications) {
            if (!isFreshCall(item, now)) {
                considered.add(item.id());
            }
        }
        seeded = true;
    }
    const InAppNotificationItem* latest = nullptr;
    const InAppNotificationItem* latestCall = nullptr;
    for (const InAppNotificationItem& item : notifications) {
        if (item.id().trimmed().isEmpty() || considered.contains(item.id())) {
            continue;
        }
        const bool freshCall = isFreshCall(item, now);
        if (item.isRead() && !freshCall) {
            continue;
        }
        if (!latest || item.createdAt() >= latest->createdAt()) {
            latest = &item;
        }
        if (freshCall && (!latestCall || item.createdAt() >= latestCall->createdAt())) {
            latestCall = &item;
        }
    }
    std::optional<NotificationPick> pick;
    if (latestCall) {
        pick = NotificationPick{*latestCall, true};
    } else if (latest) {
        pick = NotificationPick{*latest, false};
    }
    for (const InAppNotificationItem& item : notifications) {
        if (!item.id().trimmed().isEmpty()) {
            considered.add(item.id());
        }
    }
    considered.trimToCapacity();
    return pick;
}

} // namespace vesk
