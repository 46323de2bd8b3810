#include "notification_presentation_ledger.h"

#include "core/storage/preferences_store.h"
#include "core/util/clock.h"

namespace vesk {

NotificationPresentationLedger::NotificationPresentationLedger(PreferencesProvider preferences, const Clock& clock)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->preferences = std::move(preferences);
    m_shared->clock = &clock;
}

NotificationPresentationLedger::~NotificationPresentationLedger() = default;

const PresentedNotifications* NotificationPresentationLedger::cached(const QString& accountId) const
{
    const auto it = m_shared->cache.constFind(accountId);
    return it == m_shared->cache.cend() ? nullptr : &it.value();
}

QCoro::Task<bool> NotificationPresentationLedger::claim(QString accountId, Instant createdAt, QString notificationId)
{
    const QString account = accountId.trimmed();
    if (account.isEmpty() || account == QLatin1String("0") || notificationId.trimmed().isEmpty()) {
        co_return false;
    }
    auto job = [shared = m_shared, accountId, millis = createdAt.millis(), notificationId]() {
        return check(shared, accountId, millis, notificationId);
    };
    try {
        const bool claimed = co_await m_claims.run(std::move(job));
        co_return claimed;
    } catch (...) {
        co_return false;
    }
}

PresentedNotifications& NotificationPresentationLedger::recordFor(Shared& shared, PreferencesStore& store,
                                                                  const QString& accountId, const QString& key)
{
    auto it = shared.cache.find(accountId);
    if (it != shared.cache.end()) {
        return it.value();
    }
    PresentedNotifications record;
    if (store.contains(key)) {
        const auto stored = store.getString(key);
        const auto decoded = stored ? decodePresentedNotifications(*stored) : std::nullopt;
        if (decoded) {
            record = *decoded;
        } else {
            // A damaged record would otherwise refuse every claim for good.
            // Start over from now, so nothing older shows a second time.
            record.cutoff = shared.clock->now().millis();
            store.setString(key, encodePresentedNotifications(record));
        }
    }
    return shared.cache.insert(accountId, record).value();
}

QCoro::Task<bool> NotificationPresentationLedger::check(std::shared_ptr<Shared> shared, QString accountId,
                                                        qint64 createdMillis, QString notificationId)
{
    const std::shared_ptr<PreferencesStore> store = shared->preferences ? shared->preferences() : nullptr;
    if (!store) {
        co_return false;
    }
    const QString key = presentedNotificationsKey(accountId);
    PresentedNotifications& record = recordFor(*shared, *store, accountId, key);
    auto next = withPresentedNotification(record, notificationId, createdMillis);
    if (!next) {
        co_return false;
    }
    if (!store->setString(key, encodePresentedNotifications(*next))) {
        co_return false;
    }
    record = std::move(*next);
    co_return true;
}

} // namespace vesk
