#include "core/state/auth/account_recovery.h"

#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/state/auth/auth_device_metadata.h"
#include "core/state/auth/auth_failure.h"
#include "core/state/auth/auth_session_starter.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/auth/friendly_auth_error.h"
#include "core/state/auth/sign_in_answer.h"

namespace vesk {
namespace {

const QString kEnterRecoveryEmail = QStringLiteral("Введите основную или подтвержденную резервную почту.");
const QString kEnterEmailAndCode = QStringLiteral("Введите почту и 6 цифр из письма.");
const QString kPasswordTooShort = QStringLiteral("Пароль должен быть не короче 12 символов.");
const QString kMfaRequired = QStringLiteral("Введите код из приложения-аутентификатора или резервный код.");

void appendDeviceMetadata(JsonObject& body)
{
    for (const JsonObject::Entry& entry : authDeviceMetadata()) {
        body.insert(entry.key, entry.value);
    }
}

} // namespace

AccountRecovery::AccountRecovery(StateHost& host, AuthSessionStarter& sessions) : m_host(host), m_sessions(sessions)
{
}

QString AccountRecovery::codeDigits(QStringView code)
{
    QString digits;
    for (const QChar c : code) {
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
        }
    }
    return digits;
}

EmailAuthOutcome AccountRecovery::refuse(const QString& text)
{
    m_host.setAuthMessage(text);
    m_host.emit();
    return EmailAuthOutcome::failed;
}

QCoro::Task<bool> AccountRecovery::requestCode(QString path, QString email, QString progress, QString success,
                                               bool serviceErrorsOnly, QString fallback)
{
    const QString address = email.trimmed().toLower();
    if (address.isEmpty()) {
        refuse(kEnterRecoveryEmail);
        co_return false;
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    m_host.setAuthMessage(progress);
    m_host.emit();
    // Invoked at once, before the first wait.
    auto call = [&](TolvaneApi&) {
        JsonObject body{{QStringLiteral("email"), address}};
        return m_host.api()->postJson(path, std::move(body));
    };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(AccountScope(m_host, watch, boundary), call);
    const AccountAnswer<JsonObject> settled = co_await std::move(request);
    if (settled.isStale()) {
        co_return false;
    }
    const std::exception_ptr failure = settled.error();
    if (!failure) {
        m_host.setAuthMessage(success);
        m_host.setError(std::nullopt);
        m_host.emit();
        co_return true;
    }
    const QString text = authFailureText(failure);
    if (!serviceErrorsOnly) {
        // Transport failures read as the connection texts of the mapping too.
        m_host.setAuthMessage(friendlyAuthError(text));
    } else {
        try {
            std::rethrow_exception(failure);
        } catch (const TolvaneApiException& error) {
            m_host.setAuthMessage(friendlyAuthError(error.message()));
        } catch (...) {
            m_host.setAuthMessage(fallback);
        }
    }
    m_host.setError(text);
    m_host.emit();
    co_return false;
}

QCoro::Task<bool> AccountRecovery::requestAccountRestoreCode(QString email)
{
    return requestCode(QStringLiteral("/auth/account/restore/send-code/"), std::move(email),
                       QStringLiteral("Проверяем возможность восстановления..."),
                       QStringLiteral("Если восстановление доступно, код отправлен на почту."), false, QString());
}

QCoro::Task<bool> AccountRecovery::requestPasswordResetCode(QString email)
{
    return requestCode(QStringLiteral("/auth/password-reset/send-code/"), std::move(email),
                       QStringLiteral("Отправляем код восстановления..."),
                       QStringLiteral("Если аккаунт найден, код отправлен. Проверьте почту и папку «Спам»."), true,
                       QStringLiteral("Не удалось запросить восстановление. Попробуйте позже."));
}

QCoro::Task<EmailAuthOutcome> AccountRecovery::confirmAccountRestore(QString currentPassword, QString email,
                                                                     QString code, QString mfaCode, QString newPassword,
                                                                     QString newPasswordConfirm)
{
    const QString address = email.trimmed().toLower();
    const QString digits = codeDigits(code);
    if (address.isEmpty() || digits.size() != kCodeDigits) {
        co_return refuse(kEnterEmailAndCode);
    }
    if (currentPassword.isEmpty() && newPassword.isEmpty()) {
        co_return refuse(QStringLiteral("Введите прежний пароль или задайте новый пароль два раза."));
    }
    if (!newPassword.isEmpty() && newPassword.size() < kMinPasswordLength) {
        co_return refuse(kPasswordTooShort);
    }
    if (newPassword != newPasswordConfirm) {
        co_return refuse(QStringLiteral("Новые пароли не совпадают."));
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    m_host.setAuthMessage(QStringLiteral("Восстанавливаем аккаунт..."));
    m_host.emit();

    JsonObject body{{QStringLiteral("email"), address}, {QStringLiteral("email_code"), digits}};
    if (!currentPassword.isEmpty()) {
        body.insert(QStringLiteral("current_password"), currentPassword);
    }
    if (!newPassword.isEmpty()) {
        body.insert(QStringLiteral("new_password"), newPassword);
        body.insert(QStringLiteral("new_password_confirm"), newPasswordConfirm);
    }
    if (const QString mfa = mfaCode.trimmed(); !mfa.isEmpty()) {
        body.insert(QStringLiteral("mfa_code"), mfa);
    }
    appendDeviceMetadata(body);
    // Invoked at once, before the first wait.
    auto call = [&](TolvaneApi&) {
        return m_host.api()->postJson(QStringLiteral("/auth/account/restore/confirm/"), std::move(body));
    };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(AccountScope(m_host, watch, boundary), call);
    const AccountAnswer<JsonObject> settled = co_await std::move(request);
    if (settled.isStale()) {
        co_return EmailAuthOutcome::failed;
    }
    const std::exception_ptr failure = settled.error();
    const JsonObject answer = settled.failed() ? JsonObject() : settled.get();
    if (failure) {
        const QString text = authFailureText(failure);
        if (text.toLower().contains(u"mfa_required")) {
            m_host.setAuthMessage(kMfaRequired);
            m_host.emit();
            co_return EmailAuthOutcome::mfaRequired;
        }
        m_host.setAuthMessage(friendlyAuthError(text));
        m_host.setError(text);
        m_host.emit();
        co_return EmailAuthOutcome::failed;
    }
    m_host.setError(std::nullopt);
    if (answer.value(u"mfa_required").toBool() || authStringValue(answer.value(u"detail")) == u"mfa_required") {
        m_host.setAuthMessage(kMfaRequired);
        m_host.emit();
        co_return EmailAuthOutcome::mfaRequired;
    }
    QCoro::Task<bool> complete =
        m_sessions.completeEmailAuth(std::move(answer), QStringLiteral("Аккаунт и доступный контент восстановлены."));
    const bool signedIn = co_await std::move(complete);
    co_return signedIn ? EmailAuthOutcome::signedIn : EmailAuthOutcome::failed;
}

QCoro::Task<EmailAuthOutcome> AccountRecovery::confirmPasswordReset(QString code, QString email, QString mfaCode,
                                                                    QString password, QString passwordConfirm)
{
    const QString address = email.trimmed().toLower();
    const QString digits = codeDigits(code);
    if (address.isEmpty() || digits.size() != kCodeDigits) {
        co_return refuse(kEnterEmailAndCode);
    }
    if (password.isEmpty() || passwordConfirm.isEmpty()) {
        co_return refuse(QStringLiteral("Введите новый пароль два раза."));
    }
    if (password.size() < kMinPasswordLength) {
        co_return refuse(kPasswordTooShort);
    }
    if (password != passwordConfirm) {
        co_return refuse(QStringLiteral("Пароли не совпадают."));
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    m_host.setAuthMessage(QStringLiteral("Проверяем данные восстановления..."));
    m_host.emit();

    JsonObject body{
        {QStringLiteral("email"), address},
        {QStringLiteral("code"), digits},
        {QStringLiteral("password"), password},
        {QStringLiteral("password_confirm"), passwordConfirm},
        {QStringLiteral("resume_registration"), true},
    };
    if (const QString mfa = mfaCode.trimmed(); !mfa.isEmpty()) {
        body.insert(QStringLiteral("mfa_code"), mfa);
    }
    appendDeviceMetadata(body);
    // Invoked at once, before the first wait.
    auto call = [&](TolvaneApi&) {
        return m_host.api()->postJson(QStringLiteral("/auth/password-reset/confirm/"), std::move(body));
    };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(AccountScope(m_host, watch, boundary), call);
    const AccountAnswer<JsonObject> settled = co_await std::move(request);
    if (settled.isStale()) {
        co_return EmailAuthOutcome::failed;
    }
    const std::exception_ptr failure = settled.error();
    const JsonObject answer = settled.failed() ? JsonObject() : settled.get();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const TolvaneApiException& error) {
            m_host.setAuthMessage(friendlyAuthError(authErrorCode(error)));
        } catch (...) {
            m_host.setAuthMessage(QStringLiteral("Не удалось изменить пароль. Попробуйте позже."));
        }
        m_host.setError(authFailureText(failure));
        m_host.emit();
        co_return EmailAuthOutcome::failed;
    }
    m_host.setError(std::nullopt);
    if (answer.value(u"registration_required").toBool()) {
        const QString session = answer.value(u"registration_session").toString().trimmed();
        if (session.isEmpty()) {
            co_return refuse(QStringLiteral("Не удалось продолжить регистрацию. Запросите новый код."));
        }
        AppSignInFlow& flow = m_host.signInFlow();
        flow.registrationSession = session;
        flow.registrationEmail = address;
        m_host.setAuthMessage(QString());
        m_host.emit();
        co_return EmailAuthOutcome::registrationRequired;
    }
    if (answer.value(u"mfa_required").toBool()) {
        m_host.setAuthMessage(kMfaRequired);
        m_host.emit();
        co_return EmailAuthOutcome::mfaRequired;
    }
    QCoro::Task<bool> complete =
        m_sessions.completeEmailAuth(std::move(answer), QStringLiteral("Пароль изменен. Остальные сессии завершены."));
    const bool signedIn = co_await std::move(complete);
    co_return signedIn ? EmailAuthOutcome::signedIn : EmailAuthOutcome::failed;
}

} // namespace vesk
