#pragma once

#include "core/state/auth/facet_lifetime.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace vesk {

class AppStateSecurity;
class StateHost;

// Scheduling the account's deletion ("УДАЛИТЬ", the e-mailed code, the
// current password and a fresh two-factor code where the account has them);
// a scheduled deletion signs out and tells until when it can be undone.
class AccountDeletion {
public:
    AccountDeletion(StateHost& host, AppStateSecurity& security);
    AccountDeletion(const AccountDeletion&) = delete;
    AccountDeletion& operator=(const AccountDeletion&) = delete;

    [[nodiscard]] QCoro::Task<bool> requestAccountDeletion(QString confirmation, QString currentPassword,
                                                           QString emailCode, QString mfaCode, QString reason);
    [[nodiscard]] QCoro::Task<bool> sendAccountDeletionCode();

private:
    bool refuse(const QString& text);

    StateHost& m_host;
    AppStateSecurity& m_security;
    FacetLifetime m_lifetime;
};

} // namespace vesk
