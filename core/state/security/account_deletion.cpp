#include "core/state/security/account_deletion.h"

#include "core/api/tolvane_api.h"
#include "core/state/auth/auth_failure.h"
#include "core/state/auth/restore_date_text.h"
#include "core/state/security/app_state_security.h"
#include "core/state/security/friendly_security_error.h"
#include "core/state/security/settle_security_request.h"
#include "core/state/host/state_host.h"

namespace vesk {

AccountDeletion::AccountDeletion(StateHost& host, AppStateSecurity& security)
    : m_host(host), m_security(security)
{
}

bool AccountDeletion::refuse(const QString& text)
{
    m_host.setSecurityMessage(text);
    m_host.emit();
    return false;
}

QCoro::Task<bool> AccountDeletion::requestAccountDeletion(QString confirmation, QString currentPassword,
                                                          QString emailCode, QString mfaCode, QString reason)
{
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary) {
        co_return false;
    }
    const QString word = confirmation.trimmed();
    const QString digits = AppStateSecurity::codeDigits(emailCode);
    const QString mfa = mfaCode.trimmed();
    const AccountSecuritySnapshot& snapshot = m_security.securitySnapshot();
    if (word.toUpper() != u"УДАЛИТЬ") {
        co_return refuse(QStringLiteral("Введите слово УДАЛИТЬ для подтверждения."));
    }
    if (digits.size() != 6) {
        co_return refuse(QStringLiteral("Введите 6 цифр из письма."));
    }
    if (snapshot.passwordEnabled() && currentPassword.isEmpty()) {
        co_return refuse(QStringLiteral("Введите текущий пароль."));
    }
    if (snapshot.mfaEnabled() && mfa.size() != 6) {
        co_return refuse(QStringLiteral("Введите свежий код из приложения-аутентификатора."));
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    m_host.setSecurityMessage(QStringLiteral("Планируем удаление аккаунта..."));
    m_host.emit();

    JsonObject body{
        {QStringLiteral("confirmation"), word},
        {QStringLiteral("current_password"), currentPassword},
        {QStringLiteral("email_code"), digits},
    };
    if (!mfa.isEmpty()) {
        body.insert(QStringLiteral("mfa_code"), mfa);
    }
    if (const QString why = reason.trimmed(); !why.isEmpty()) {
        body.insert(QStringLiteral("reason"), why);
    }
    const std::function<QCoro::Task<JsonObject>()> send = [&] {
        return m_host.api()->postJson(QStringLiteral("/auth/account/deletion/"), std::move(body));
    };
    QCoro::Task<std::optional<JsonObject>> settled = settleSecurityRequest(&m_host, watch, *boundary, send);
    const std::optional<JsonObject> settledAnswer = co_await std::move(settled);
    if (!settledAnswer) {
        co_return false;
    }
    const JsonObject& answer = *settledAnswer;
    const std::optional<Instant> restoreUntil = readRestoreUntil(answer.value(u"restore_until"));
    std::exception_ptr logoutFailure;
    try {
        QCoro::Task<void> logout = m_host.logout();
        co_await std::move(logout);
    } catch (...) {
        // The state is signed out even when the device failed to record it.
        logoutFailure = std::current_exception();
    }
    if (!watch.alive()) {
        co_return true;
    }
    if (logoutFailure) {
        m_host.setError(authFailureText(logoutFailure));
    }
    // The sign-in screen's line: that is where the user lands.
    m_host.setAuthMessage(restoreUntil
                              ? QStringLiteral("Аккаунт отправлен на удаление. Восстановление доступно до ")
                                    + restoreDateText(*restoreUntil)
                              : QStringLiteral("Аккаунт отправлен на удаление. Его можно восстановить в течение 30 дней."));
    m_host.emit();
    co_return true;
}

QCoro::Task<bool> AccountDeletion::sendAccountDeletionCode()
{
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary) {
        co_return false;
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    m_host.setSecurityMessage(QStringLiteral("Отправляем код подтверждения..."));
    m_host.emit();
    const std::function<QCoro::Task<JsonObject>()> send = [&] {
        return m_host.api()->postJson(QStringLiteral("/auth/account/deletion/send-code/"), JsonObject());
    };
    QCoro::Task<std::optional<JsonObject>> settled = settleSecurityRequest(&m_host, watch, *boundary, send);
    if (!co_await std::move(settled)) {
        co_return false;
    }
    m_host.setSecurityMessage(QStringLiteral("Код удаления отправлен на основную почту."));
    m_host.setError(std::nullopt);
    m_host.emit();
    co_return true;
}

} // namespace vesk
