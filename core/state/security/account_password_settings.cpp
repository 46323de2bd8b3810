#include "core/state/security/account_password_settings.h"

#include "core/api/tolvane_api.h"
#include "core/state/security/app_state_security.h"
#include "core/state/security/friendly_security_error.h"
#include "core/state/security/settle_security_request.h"
#include "core/state/host/state_host.h"

namespace vesk {
namespace {

const QString kPasswordPath = QStringLiteral("/auth/security/password/");

} // namespace

AccountPasswordSettings::AccountPasswordSettings(StateHost& host, AppStateSecurity& security)
    : m_host(host), m_security(security)
{
}

bool AccountPasswordSettings::refuse(const QString& text)
{
    m_host.setSecurityMessage(text);
    m_host.emit();
    return false;
}

QCoro::Task<bool> AccountPasswordSettings::updateAccountPassword(QString currentPassword, QString mfaCode,
                                                                 AccountPasswordChange change)
{
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary) {
        co_return false;
    }
    if (!change.remove) {
        if (change.newPassword.size() < kMinPasswordLength) {
            co_return refuse(QStringLiteral("Пароль должен быть не короче 12 символов."));
        }
        if (change.newPasswordConfirm.isEmpty()) {
            co_return refuse(QStringLiteral("Повторите новый пароль."));
        }
        if (change.newPasswordConfirm != change.newPassword) {
            co_return refuse(QStringLiteral("Пароли не совпадают."));
        }
    }
    const bool hasPassword = m_security.securitySnapshot().passwordEnabled();
    if (hasPassword && currentPassword.isEmpty()) {
        co_return refuse(QStringLiteral("Введите текущий пароль."));
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    const qint64 revision = m_security.privacyRevision();
    m_host.setSecurityMessage(change.remove ? QStringLiteral("Отключаем пароль...")
                                            : QStringLiteral("Сохраняем пароль..."));
    m_host.emit();

    const QString mfa = mfaCode.trimmed();
    JsonObject body;
    if (change.remove) {
        // Sent also when empty (an account whose snapshot says no password).
        body.insert(QStringLiteral("current_password"), currentPassword);
    } else {
        if (!currentPassword.isEmpty()) {
            body.insert(QStringLiteral("current_password"), currentPassword);
        }
        body.insert(QStringLiteral("new_password"), change.newPassword);
        body.insert(QStringLiteral("password_confirm"), change.newPasswordConfirm);
        if (!hasPassword) {
            body.insert(QStringLiteral("email_code"), change.emailCode);
        }
    }
    if (!mfa.isEmpty()) {
        body.insert(QStringLiteral("mfa_code"), mfa);
    }
    const std::function<QCoro::Task<JsonObject>()> send = [&] {
        return change.remove ? m_host.api()->deleteJson(kPasswordPath, std::move(body))
                             : m_host.api()->postJson(kPasswordPath, std::move(body));
    };
    QCoro::Task<std::optional<JsonObject>> settled = settleSecurityRequest(&m_host, watch, *boundary, send);
    const std::optional<JsonObject> settledAnswer = co_await std::move(settled);
    if (!settledAnswer) {
        co_return false;
    }
    const JsonObject& answer = *settledAnswer;
    m_security.acceptSecuritySnapshot(answer, revision);
    m_host.setSecurityMessage(change.remove ? QStringLiteral("Пароль аккаунта отключен.")
                                            : QStringLiteral("Пароль аккаунта включен."));
    m_host.setError(std::nullopt);
    m_host.emit();
    co_return true;
}

QCoro::Task<bool> AccountPasswordSettings::sendPasswordSetupCode()
{
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary || m_security.securitySnapshot().passwordEnabled()) {
        co_return false;
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    m_host.setSecurityMessage(QStringLiteral("Отправляем код на подтвержденную почту..."));
    m_host.emit();
    const std::function<QCoro::Task<JsonObject>()> send = [&] {
        return m_host.api()->postJson(QStringLiteral("/auth/security/password/send-code/"), JsonObject());
    };
    QCoro::Task<std::optional<JsonObject>> settled = settleSecurityRequest(&m_host, watch, *boundary, send);
    if (!co_await std::move(settled)) {
        co_return false;
    }
    m_host.setSecurityMessage(QStringLiteral("Код для создания пароля отправлен на почту."));
    m_host.setError(std::nullopt);
    m_host.emit();
    co_return true;
}

} // namespace vesk
