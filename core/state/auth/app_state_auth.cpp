#include "core/state/auth/app_state_auth.h"

#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/state/auth/auth_device_metadata.h"
#include "core/state/auth/auth_failure.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/auth/friendly_auth_error.h"
#include "core/state/auth/restore_date_text.h"
#include "core/state/auth/sign_in_answer.h"

namespace vesk {
namespace {

const QString kEnterEmail = QStringLiteral("Введите email.");

void appendDeviceMetadata(JsonObject& body)
{
    for (const JsonObject::Entry& entry : authDeviceMetadata()) {
        body.insert(entry.key, entry.value);
    }
}

} // namespace

AppStateAuth::AppStateAuth(StateHost& host, FrameClock* frames, AsyncRuntime& runtime)
    : m_host(host), m_stages(host, frames, runtime), m_sessions(host, m_stages), m_recovery(host, m_sessions)
{
}

const QStringList& AppStateAuth::legalDocumentSlugs()
{
    static const QStringList slugs{
        QStringLiteral("terms-of-use"),     QStringLiteral("personal-data-consent"), QStringLiteral("privacy-policy"),
        QStringLiteral("community-rules"),  QStringLiteral("content-policy"),        QStringLiteral("copyright-policy"),
        QStringLiteral("prohibited-content"),
    };
    return slugs;
}

QString AppStateAuth::birthDateText(const QDate& date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QCoro::Task<bool> AppStateAuth::requestEmailCode(QString email)
{
    const QString address = email.trimmed().toLower();
    if (address.isEmpty()) {
        m_host.setAuthMessage(kEnterEmail);
        m_host.emit();
        co_return false;
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    m_host.setAuthMessage(QStringLiteral("Отправляем код на почту..."));
    AppSignInFlow& flow = m_host.signInFlow();
    flow.registrationSession.reset();
    flow.registrationEmail = address;
    flow.accountRestoreUntil.reset();
    m_host.emit();

    // Invoked at once, before the first wait.
    auto call = [&](TolvaneApi&) {
        JsonObject body{{QStringLiteral("email"), address}};
        return m_host.api()->postJson(QStringLiteral("/auth/email/send-code/"), std::move(body));
    };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(AccountScope(m_host, watch, boundary), call);
    const AccountAnswer<JsonObject> settled = co_await std::move(request);
    if (settled.isStale()) {
        co_return false;
    }
    const std::exception_ptr failure = settled.error();
    if (!failure) {
        m_host.setAuthMessage(QStringLiteral("Код отправлен."));
        m_host.setError(std::nullopt);
        m_host.emit();
        co_return true;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException& error) {
        m_host.setAuthMessage(friendlyAuthError(authErrorCode(error)));
    } catch (...) {
        m_host.setAuthMessage(QStringLiteral("Не удалось отправить код. Проверьте соединение с Vesk."));
    }
    m_host.setError(authFailureText(failure));
    m_host.emit();
    co_return false;
}

QCoro::Task<EmailAuthOutcome> AppStateAuth::confirmEmailCode(QString code, QString email,
                                                             std::optional<QString> password,
                                                             std::optional<QString> mfaCode)
{
    const QString address = email.trimmed().toLower();
    const QString trimmedCode = code.trimmed();
    const QString accountPassword = password.value_or(QString());
    const QString trimmedMfa = mfaCode.value_or(QString()).trimmed();
    if (address.isEmpty() || trimmedCode.isEmpty()) {
        m_host.setAuthMessage(address.isEmpty() ? kEnterEmail : QStringLiteral("Введите код из письма."));
        m_host.emit();
        co_return EmailAuthOutcome::failed;
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    m_host.setAuthMessage(QStringLiteral("Проверяем код..."));
    m_host.emit();

    JsonObject body{{QStringLiteral("email"), address}, {QStringLiteral("code"), trimmedCode}};
    appendDeviceMetadata(body);
    if (!accountPassword.isEmpty()) {
        body.insert(QStringLiteral("password"), accountPassword);
    }
    if (!trimmedMfa.isEmpty()) {
        body.insert(QStringLiteral("mfa_code"), trimmedMfa);
    }
    // Invoked at once, before the first wait.
    auto call = [&](TolvaneApi&) {
        return m_host.api()->postJson(QStringLiteral("/auth/email/confirm/"), std::move(body));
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
        try {
            std::rethrow_exception(failure);
        } catch (const TolvaneApiException& error) {
            if (error.message().toLower().contains(u"account_restore_required")) {
                co_return restoreRequired(error, text);
            }
            m_host.setAuthMessage(friendlyAuthError(authErrorCode(error)));
        } catch (...) {
            m_host.setAuthMessage(QStringLiteral("Не удалось проверить код. Проверьте соединение."));
        }
        m_host.setError(text);
        m_host.emit();
        co_return EmailAuthOutcome::failed;
    }

    m_host.setError(std::nullopt);
    if (answer.value(u"password_required").toBool()) {
        m_host.setAuthMessage(QStringLiteral("Введите пароль аккаунта."));
        m_host.emit();
        co_return EmailAuthOutcome::passwordRequired;
    }
    if (answer.value(u"mfa_required").toBool()) {
        m_host.setAuthMessage(QStringLiteral("Введите код из приложения-аутентификатора."));
        m_host.emit();
        co_return EmailAuthOutcome::mfaRequired;
    }
    if (answer.value(u"registration_required").toBool()) {
        AppSignInFlow& flow = m_host.signInFlow();
        flow.registrationSession = authStringValue(answer.value(u"registration_session"));
        if (!flow.registrationSession) {
            m_host.setAuthMessage(QStringLiteral("Не удалось продолжить регистрацию. Запросите новый код."));
            m_host.emit();
            co_return EmailAuthOutcome::failed;
        }
        flow.registrationEmail = address;
        m_host.setAuthMessage(QStringLiteral("Почта подтверждена. Заполните профиль."));
        m_host.emit();
        co_return EmailAuthOutcome::registrationRequired;
    }
    QCoro::Task<bool> complete = m_sessions.completeEmailAuth(std::move(answer), QStringLiteral("Вход выполнен."));
    const bool signedIn = co_await std::move(complete);
    co_return signedIn ? EmailAuthOutcome::signedIn : EmailAuthOutcome::failed;
}

EmailAuthOutcome AppStateAuth::restoreRequired(const TolvaneApiException& error, const QString& failureText)
{
    const JsonObject& details = error.data();
    const bool restorable = details.value(u"restore_available").isBool() && details.value(u"restore_available").toBool();
    const std::optional<Instant> until = readRestoreUntil(details.value(u"restore_until"));
    m_host.signInFlow().accountRestoreUntil = until;
    m_host.setError(failureText);
    if (!restorable) {
        m_host.setAuthMessage(QStringLiteral("Срок восстановления удалённого аккаунта истёк."));
        m_host.emit();
        return EmailAuthOutcome::failed;
    }
    m_host.setAuthMessage(until ? QStringLiteral("Аккаунт был удалён. Восстановление доступно до ") + restoreDateText(*until)
                                : QStringLiteral("Аккаунт был удалён, но его ещё можно восстановить."));
    m_host.emit();
    return EmailAuthOutcome::accountRestoreRequired;
}

QCoro::Task<bool> AppStateAuth::completeEmailProfile(QDate birthDate, QString email, JsonObject documentVersions,
                                                     bool acceptTerms, QString name, QString password,
                                                     bool acceptPersonalData, QString username)
{
    const QString address = email.trimmed().toLower();
    const QString trimmedName = name.trimmed();
    const QString trimmedUsername = username.trimmed();
    m_legalDocumentsOutdated = false;
    const auto refuse = [this](const QString& text) {
        m_host.setAuthMessage(text);
        m_host.emit();
        return false;
    };
    if (!acceptTerms) {
        co_return refuse(QStringLiteral("Примите правила и условия."));
    }
    if (!acceptPersonalData) {
        co_return refuse(QStringLiteral("Подтвердите согласие на обработку персональных данных."));
    }
    for (const QString& slug : legalDocumentSlugs()) {
        if (!documentVersions.contains(slug)) {
            co_return refuse(QStringLiteral("Не удалось загрузить действующие документы. Обновите список."));
        }
    }
    if (address.isEmpty()) {
        co_return refuse(kEnterEmail);
    }
    AppSignInFlow& flow = m_host.signInFlow();
    if (!flow.registrationSession || flow.registrationSession->isEmpty() || flow.registrationEmail != address) {
        flow.registrationSession.reset();
        co_return refuse(QStringLiteral("Сессия регистрации истекла. Запросите код еще раз."));
    }
    if (trimmedName.isEmpty()) {
        co_return refuse(QStringLiteral("Укажите имя."));
    }
    if (trimmedUsername.isEmpty()) {
        co_return refuse(QStringLiteral("Укажите username."));
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    m_host.setAuthMessage(QStringLiteral("Создаем профиль..."));
    m_host.emit();

    JsonObject body{
        {QStringLiteral("name"), trimmedName},
        {QStringLiteral("username"), trimmedUsername},
        {QStringLiteral("birth_date"), birthDateText(birthDate)},
        {QStringLiteral("registration_session"), *flow.registrationSession},
    };
    if (!password.isEmpty()) {
        body.insert(QStringLiteral("password"), password);
        body.insert(QStringLiteral("password_confirm"), password);
    }
    body.insert(QStringLiteral("email"), address);
    body.insert(QStringLiteral("accept_terms"), acceptTerms);
    body.insert(QStringLiteral("accept_documents"), acceptTerms);
    body.insert(QStringLiteral("accept_personal_data"), acceptPersonalData);
    body.insert(QStringLiteral("legal_acceptance_ui_version"), 2);
    body.insert(QStringLiteral("legal_document_versions"), documentVersions);
    body.insert(QStringLiteral("legal_source"), QStringLiteral("registration"));
    appendDeviceMetadata(body);

    // Invoked at once, before the first wait.
    auto call = [&](TolvaneApi&) {
        return m_host.api()->postJson(QStringLiteral("/auth/email/complete-registration/"), std::move(body));
    };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(AccountScope(m_host, watch, boundary), call);
    const AccountAnswer<JsonObject> settled = co_await std::move(request);
    if (settled.isStale()) {
        co_return false;
    }
    const std::exception_ptr failure = settled.error();
    const JsonObject answer = settled.failed() ? JsonObject() : settled.get();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const TolvaneApiException& error) {
            const QString code = authErrorCode(error);
            if (code == u"invalid_registration_session" || code == u"email_taken") {
                m_host.signInFlow().registrationSession.reset();
            }
            m_legalDocumentsOutdated = code.startsWith(u"legal_document_version");
            m_host.setAuthMessage(m_legalDocumentsOutdated
                                      ? QStringLiteral("Редакции документов обновились. Прочитайте их и подтвердите снова.")
                                      : friendlyAuthError(code));
        } catch (...) {
            m_host.setAuthMessage(QStringLiteral("Не удалось создать профиль. Проверьте соединение."));
        }
        m_host.setError(authFailureText(failure));
        m_host.emit();
        co_return false;
    }
    QCoro::Task<bool> complete = m_sessions.completeEmailAuth(std::move(answer), QStringLiteral("Аккаунт создан."));
    co_return co_await std::move(complete);
}

QCoro::Task<void> AppStateAuth::refreshAfterLegalAcceptance()
{
    const AccountScope scope(m_host, m_lifetime.watch(), m_host.captureAccountBoundary());
    if (m_host.refreshingRemote()) {
        // Joins the running refresh; its failure is the refresh's own.
        QCoro::Task<AccountAnswer<void>> running = settle(scope, m_host.refreshRemote(true));
        const AccountAnswer<void> joined = co_await std::move(running);
        if (joined.isStale()) {
            co_return;
        }
    }
    const std::optional<QString>& token = m_host.token();
    if (!scope.holds() || !token || token->isEmpty()) {
        co_return;
    }
    m_host.setError(std::nullopt);
    m_host.emit();
    QCoro::Task<void> refresh = m_host.refreshRemote(true);
    co_await std::move(refresh);
}

} // namespace vesk
