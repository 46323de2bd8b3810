#pragma once

#include "presented_notifications.h"

#include "core/util/async/serial_chain.h"
#include "core/util/instant.h"

#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

class Clock;
class PreferencesStore;

// Remembers per account which notifications were already shown as a banner,
// also across restarts. Claims run one at a time in call order, so two
// updates in quick succession never race on the stored record.
class NotificationPresentationLedger {
public:
    using PreferencesProvider = std::function<std::shared_ptr<PreferencesStore>()>;

    // The clock dates the repair of a stored record that does not decode.
    NotificationPresentationLedger(PreferencesProvider preferences, const Clock& clock);
    NotificationPresentationLedger(const NotificationPresentationLedger&) = delete;
    NotificationPresentationLedger& operator=(const NotificationPresentationLedger&) = delete;
    ~NotificationPresentationLedger();

    // True exactly when this is the first presentation of the notification
    // for the account and that fact was stored. Never throws.
    [[nodiscard]] QCoro::Task<bool> claim(QString accountId, Instant createdAt, QString notificationId);

    // The cached record of the account (none before its first claim).
    [[nodiscard]] const PresentedNotifications* cached(const QString& accountId) const;

private:
    struct Shared {
        PreferencesProvider preferences;
        const Clock* clock = nullptr;
        QHash<QString, PresentedNotifications> cache;
    };
    static QCoro::Task<bool> check(std::shared_ptr<Shared> shared, QString accountId, qint64 createdMillis,
                                   QString notificationId);
    static PresentedNotifications& recordFor(Shared& shared, PreferencesStore& store, const QString& accountId,
                                             const QString& key);

    // Queued claims keep the cache alive after the ledger is gone.
    std::shared_ptr<Shared> m_shared;
    SerialChain m_claims;
};

} // namespace vesk
