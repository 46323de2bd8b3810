#pragma once

#include "core/state/auth/facet_lifetime.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace vesk {

class AppStateSecurity;
class StateHost;

struct AccountPasswordChange {
    // Sent only for a first password (the account has none yet).
    QString emailCode{};
    QString newPassword{};
    QString newPasswordConfirm{};
    bool remove = false;
};

// Setting, changing and removing the account password.
class AccountPasswordSettings {
public:
    AccountPasswordSettings(StateHost& host, AppStateSecurity& security);
    AccountPasswordSettings(const AccountPasswordSettings&) = delete;
    AccountPasswordSettings& operator=(const AccountPasswordSettings&) = delete;

    static constexpr qsizetype kMinPasswordLength = 12;

    [[nodiscard]] QCoro::Task<bool> updateAccountPassword(QString currentPassword, QString mfaCode,
                                                          AccountPasswordChange change = {});
    // Mails the code a first password needs; false when one is already set.
    [[nodiscard]] QCoro::Task<bool> sendPasswordSetupCode();

private:
    bool refuse(const QString& text);

    StateHost& m_host;
    AppStateSecurity& m_security;
    FacetLifetime m_lifetime;
};

} // namespace vesk
