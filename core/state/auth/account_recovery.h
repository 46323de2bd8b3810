#pragma once

#include "core/state/auth/email_auth_outcome.h"
#include "core/state/auth/facet_lifetime.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace vesk {

class AuthSessionStarter;
class StateHost;

// Restoring an account scheduled for deletion and resetting a forgotten
// password: both mail a 6-digit code and end in a normal sign-in. Codes are
// reduced to their digits; new passwords need at least 12 characters.
class AccountRecovery {
public:
    AccountRecovery(StateHost& host, AuthSessionStarter& sessions);
    AccountRecovery(const AccountRecovery&) = delete;
    AccountRecovery& operator=(const AccountRecovery&) = delete;

    static constexpr qsizetype kCodeDigits = 6;
    static constexpr qsizetype kMinPasswordLength = 12;

    // Every character that is not a decimal digit removed.
    [[nodiscard]] static QString codeDigits(QStringView code);

    [[nodiscard]] QCoro::Task<bool> requestAccountRestoreCode(QString email);
    // signedIn, mfaRequired or failed.
    [[nodiscard]] QCoro::Task<EmailAuthOutcome> confirmAccountRestore(QString currentPassword, QString email,
                                                                      QString code, QString mfaCode,
                                                                      QString newPassword, QString newPasswordConfirm);
    [[nodiscard]] QCoro::Task<bool> requestPasswordResetCode(QString email);
    // signedIn, mfaRequired, registrationRequired or failed.
    [[nodiscard]] QCoro::Task<EmailAuthOutcome> confirmPasswordReset(QString code, QString email, QString mfaCode,
                                                                     QString password, QString passwordConfirm);

private:
    [[nodiscard]] QCoro::Task<bool> requestCode(QString path, QString email, QString progress, QString success,
                                                bool serviceErrorsOnly, QString fallback);
    EmailAuthOutcome refuse(const QString& text);

    StateHost& m_host;
    AuthSessionStarter& m_sessions;
    FacetLifetime m_lifetime;
};

} // namespace vesk
