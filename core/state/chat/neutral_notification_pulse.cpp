#include "core/api/tolvane_api.h"
#include "core/models/in_app_notification_item.h"
#include "core/state/chat/neutral_app_state_chat.h"
#include "core/state/host/state_host.h"
#include "core/util/async/spawn.h"
#include "core/util/random_source.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace vesk {

namespace {

constexpr int kMaxFailureStreak = 5;
constexpr qint64 kFailureBaseSeconds = 90;
constexpr qint64 kMaxFailureSeconds = 300;

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString NeutralAppStateChat::notificationTopVersion() const
{
    for (const InAppNotificationItem& item : notifications) {
        if (item.id() == headId) {
            return item.updatedAt().micros() == 0 ? QString() : item.updatedAt().toIso8601Utc();
        }
    }
    return {};
}

QCoro::Task<void> NeutralAppStateChat::pollNotificationPulseOnce()
{
    if (!m_host.isAuthenticated()) {
        co_return;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const qint64 readMarkRevision = pulse.readMarkRevision;
    const qint64 settingsRevision = pulse.settingsRevision;
    const QString knownHead = headId;
    const QString path = QStringLiteral("/notifications/pulse/?limit=12&known_top_id=") + encoded(knownHead)
        + QStringLiteral("&known_top_updated_at=") + encoded(notificationTopVersion());
    const std::weak_ptr<int> alive = m_alive;
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    JsonObject answer;
    try {
        answer = co_await api->getJson(path);
    } catch (...) {
        if (!alive.expired() && m_host.isCurrentAccountBoundary(boundary)) {
            notificationPulseFailed = true;
        }
        co_return;
    }
    if (alive.expired() || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return;
    }
    notificationPulseFailed = false;
    const bool countsApply = pulse.readMarkRevision == readMarkRevision && pulse.readMarksInFlight == 0;
    const bool settingsApply = pulse.settingsRevision == settingsRevision;
    const bool rowsApply = !m_notificationCategory || m_notificationCategory() == u"all";
    const qint64 unreadBefore = counts.total();
    applyNotificationsEnvelope(answer, countsApply, settingsApply, false, rowsApply);
    if (m_reconcilePulseHead) {
        QCoro::Task<void> reconcile = m_reconcilePulseHead(answer, knownHead);
        co_await std::move(reconcile);
        if (alive.expired() || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return;
        }
    }
    notificationError.clear();
    const JsonValue changed = answer.value(u"changed");
    if ((changed.isBool() && changed.toBool()) || counts.total() != unreadBefore) {
        m_host.emit();
    }
}

QCoro::Task<void> NeutralAppStateChat::runNotificationPulseCycle()
{
    if (pulse.cycleRunning || !pulse.active || !m_host.isAuthenticated() || m_host.appLocked()) {
        co_return;
    }
    pulse.cycleRunning = true;
    notificationPulseFailed = false;
    const std::weak_ptr<int> alive = m_alive;
    QCoro::Task<void> poll = pollNotificationPulseOnce();
    co_await std::move(poll);
    if (alive.expired()) {
        co_return;
    }
    pulse.cycleRunning = false;
    if (!pulse.active || !m_host.isAuthenticated() || m_host.appLocked()) {
        co_return;
    }
    // No realtime socket is ever ready here, so nothing slows a healthy cycle.
    const bool failed = notificationPulseFailed;
    pulse.failureStreak = failed ? std::min(pulse.failureStreak + 1, kMaxFailureStreak) : 0;
    qint64 seconds = failed ? kFailureBaseSeconds : recommendedPollSeconds;
    if (failed) {
        seconds = std::min(seconds << pulse.failureStreak, kMaxFailureSeconds);
    }
    seconds += m_host.random().nextInt(failed ? 16 : 9);
    scheduleNotificationPulse(seconds * 1000);
}

} // namespace vesk
