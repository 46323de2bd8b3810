#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/models/json_readers.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_query.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"
#include "core/util/random_source.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace vesk {

namespace {

constexpr qint64 kMaxNotificationOffset = 10000;
constexpr int kPulseRows = 12;

const QString kStaleCursorText = QStringLiteral("Обновите уведомления, чтобы продолжить загрузку.");
const QString kFirstPageText = QStringLiteral("Не удалось обновить уведомления. Попробуйте ещё раз.");
const QString kOlderPageText = QStringLiteral("Не удалось загрузить более ранние уведомления. Попробуйте ещё раз.");

} // namespace

void ContentPart::resetNotificationPages()
{
    ++m_notificationPageGeneration;
    m_notificationCategory = QStringLiteral("all");
    m_notificationsLoading = false;
    m_notificationPageError.clear();
    m_notificationsHasMore = false;
    m_notificationsOffset = 0;
    m_notificationsNextCursor.clear();
    m_notificationHeadGapAnchor.clear();
}

QCoro::Task<void> ContentPart::loadNotifications()
{
    return loadNotificationPage(QStringLiteral("all"));
}

QCoro::Task<void> ContentPart::loadNotificationsGuarded()
{
    if (m_host.isAuthenticated()) {
        QCoro::Task<void> load = loadNotifications();
        co_await std::move(load);
        co_return;
    }
    if (m_chat) {
        m_chat->setInAppNotifications({});
        m_chat->setNotificationCounts(NotificationCounts());
        m_chat->setNotificationHeadId({});
    }
    m_notificationsHasMore = false;
    m_notificationsOffset = 0;
    m_notificationsNextCursor.clear();
    m_notificationHeadGapAnchor.clear();
}

QCoro::Task<void> ContentPart::loadMoreNotifications()
{
    if (m_notificationsLoading || !m_notificationsHasMore) {
        co_return;
    }
    QCoro::Task<void> load =
        loadNotificationPage(m_notificationCategory, m_notificationsNextCursor, {}, m_notificationsOffset);
    co_await std::move(load);
}

QCoro::Task<void> ContentPart::loadNotificationPage(QString category, QString cursor, QString headAnchor,
                                                    qint64 offset)
{
    if (!m_host.isAuthenticated() || !m_chat) {
        co_return;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const qint64 generation = ++m_notificationPageGeneration;
    AppStateChat* chat = m_chat;
    NotificationPulseState& pulse = chat->notificationPulseState();
    const qint64 readMarkRevision = pulse.readMarkRevision;
    const qint64 settingsRevision = pulse.settingsRevision;

    const QString wanted = category.trimmed().isEmpty() ? QStringLiteral("all") : category.trimmed();
    if (wanted != m_notificationCategory) {
        chat->setInAppNotifications({});
        chat->setNotificationHeadId({});
        m_notificationsNextCursor.clear();
        m_notificationHeadGapAnchor.clear();
        m_notificationsHasMore = false;
        m_notificationsOffset = 0;
    }
    m_notificationCategory = wanted;

    QSet<QString> idsBefore;
    for (const InAppNotificationItem& item : chat->inAppNotifications()) {
        idsBefore.insert(item.id());
    }
    const QString anchorBefore = m_notificationHeadGapAnchor;

    m_notificationsLoading = true;
    chat->setNotificationsError({});
    m_notificationPageError.clear();
    m_host.emit();

    const qint64 pageOffset = std::clamp<qint64>(offset, 0, kMaxNotificationOffset);
    const bool firstPage = pageOffset == 0 && cursor.isEmpty();
    const bool anchored = !headAnchor.isEmpty();
    QString path = QStringLiteral("/notifications/?category=") + queryValue(wanted)
        + QStringLiteral("&unread_only=0&limit=50");
    path += cursor.isEmpty() ? QStringLiteral("&offset=") + QString::number(pageOffset)
                             : QStringLiteral("&cursor=") + queryValue(cursor);

    const QPointer<ContentPart> self(this);
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    std::exception_ptr failure;
    JsonObject answer;
    try {
        answer = co_await api->getJson(path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_host.isCurrentAccountBoundary(boundary) || generation != m_notificationPageGeneration) {
        co_return;
    }

    if (!failure) {
        try {
            QList<InAppNotificationItem> arrived;
            if (firstPage && !anchored) {
                for (const InAppNotificationItem& item : chat->inAppNotifications()) {
                    if (!idsBefore.contains(item.id())) {
                        arrived.append(item);
                    }
                }
            }
            const bool countsApply = pulse.readMarkRevision == readMarkRevision && pulse.readMarksInFlight == 0;
            const bool settingsApply = pulse.settingsRevision == settingsRevision;
            chat->applyNotificationsEnvelope(answer, countsApply, settingsApply, firstPage && !anchored);
            chat->upsertNotifications(arrived);
            const QList<InAppNotificationItem> list = chat->inAppNotifications();
            if (!list.isEmpty()) {
                chat->setNotificationHeadId(list.first().id());
            }
            const QList<JsonObject> results = state::list(answer.value(u"results"));
            const bool anchorFound =
                anchored && std::any_of(results.begin(), results.end(), [&headAnchor](const JsonObject& row) {
                    return models::str(row.value(u"id")) == headAnchor;
                });
            if (!anchorFound || m_notificationsNextCursor.isEmpty()) {
                const qint64 nextOffset = pageOffset + results.size();
                const QString nextCursor = models::str(answer.value(u"next_cursor")).trimmed();
                const bool serverHasMore = answer.value(u"has_more").isBool() && answer.value(u"has_more").toBool();
                m_notificationsOffset = nextOffset;
                m_notificationsNextCursor = nextCursor;
                m_notificationsHasMore = serverHasMore
                    && (nextCursor.isEmpty()
                            ? !answer.contains(u"next_cursor") && !results.isEmpty()
                                && nextOffset <= kMaxNotificationOffset
                            : nextCursor != cursor);
            }
            if ((anchored || firstPage) && m_notificationHeadGapAnchor == anchorBefore) {
                m_notificationHeadGapAnchor.clear();
            }
            chat->setNotificationsError({});
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        bool staleCursor = false;
        try {
            std::rethrow_exception(failure);
        } catch (const TolvaneApiException& error) {
            staleCursor = !cursor.isEmpty() && error.statusCode() == 400;
        } catch (...) {
        }
        if (staleCursor) {
            m_notificationsHasMore = false;
        }
        const QString text = staleCursor ? kStaleCursorText : (firstPage ? kFirstPageText : kOlderPageText);
        chat->setNotificationsError(text);
        m_notificationPageError = text;
    }

    m_notificationsLoading = false;
    m_host.emit();
    if (!anchored && !m_notificationHeadGapAnchor.isEmpty()) {
        QCoro::Task<void> drain = drainNotificationHeadGap();
        co_await std::move(drain);
    }
}

QCoro::Task<void> ContentPart::reconcileNotificationPulseHead(JsonObject answer, QString knownHeadId)
{
    if (m_notificationCategory != u"all") {
        co_return;
    }
    const QList<JsonObject> rows = state::list(
        answer.contains(u"results") ? answer.value(u"results") : answer.value(u"latest_results"));
    const bool headListed = std::any_of(rows.begin(), rows.end(), [&knownHeadId](const JsonObject& row) {
        return models::str(row.value(u"id")) == knownHeadId;
    });
    if (!knownHeadId.isEmpty() && rows.size() >= kPulseRows && !headListed && m_notificationHeadGapAnchor.isEmpty()) {
        m_notificationHeadGapAnchor = knownHeadId;
    }
    QCoro::Task<void> drain = drainNotificationHeadGap();
    co_await std::move(drain);
}

QCoro::Task<void> ContentPart::drainNotificationHeadGap()
{
    if (m_notificationsLoading || m_notificationHeadGapAnchor.isEmpty()) {
        co_return;
    }
    QCoro::Task<void> load = loadNotificationPage(QStringLiteral("all"), {}, m_notificationHeadGapAnchor, 0);
    co_await std::move(load);
}

void ContentPart::startNotificationPulse()
{
    if (!m_chat || !m_host.isAuthenticated() || m_host.appLocked() || m_host.updateRequired()
        || (m_pulseRefused && m_pulseRefused())) {
        return;
    }
    m_chat->flushChatCallEndOutbox();
    NotificationPulseState& pulse = m_chat->notificationPulseState();
    pulse.active = true;
    m_chat->startRealtime();
    if (!pulse.timer.isPending() && !pulse.cycleRunning) {
        m_chat->scheduleNotificationPulse(static_cast<qint64>(m_host.random().nextInt(5000)));
    }
}

void ContentPart::pauseNotificationPulse()
{
    if (!m_chat) {
        return;
    }
    NotificationPulseState& pulse = m_chat->notificationPulseState();
    pulse.active = false;
    m_chat->cancelCallEndRetryTimer();
    m_chat->stopRealtime();
    pulse.timer.cancel();
}

void ContentPart::stopNotificationPulse()
{
    pauseNotificationPulse();
    if (!m_chat) {
        return;
    }
    NotificationPulseState& pulse = m_chat->notificationPulseState();
    pulse.failureStreak = 0;
    pulse.openThreadId.clear();
    pulse.chatPulseCursor.clear();
    pulse.chatPulseVersion.clear();
    pulse.typingSignalTimes.clear();
}

} // namespace vesk
