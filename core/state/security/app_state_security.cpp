#include "core/state/security/app_state_security.h"

#include "core/api/tolvane_api.h"
#include "core/state/auth/account_recovery.h"
#include "core/state/auth/auth_failure.h"
#include "core/state/security/friendly_security_error.h"
#include "core/state/security/settle_security_request.h"
#include "core/state/security/security_state_host.h"
#include "core/util/async/when_all.h"
#include "core/util/errors.h"
#include "core/util/path_segments.h"

namespace vesk {
namespace {

const QString kLoadFailed = QStringLiteral("Не удалось загрузить настройки безопасности.");
const QString kSecurityPath = QStringLiteral("/auth/security/");

} // namespace

AppStateSecurity::AppStateSecurity(SecurityStateHost& host, AsyncRuntime& runtime)
    : m_host(host), m_password(host, *this), m_deletion(host, *this), m_closeFriends(host),
      m_privacy(host, *this, runtime)
{
}

QString AppStateSecurity::codeDigits(QStringView code)
{
    return AccountRecovery::codeDigits(code);
}

void AppStateSecurity::acceptSecuritySnapshot(const JsonObject& answer, qint64 revisionBeforeRequest)
{
    AccountSecuritySnapshot snapshot = AccountSecuritySnapshot::fromJson(answer);
    if (m_privacyRevision != revisionBeforeRequest || m_privacy.pendingForCurrentAccount()) {
        snapshot = snapshot.copyWith({.privacy = m_snapshot.privacy()});
    }
    m_snapshot = std::move(snapshot);
}

QCoro::Task<void> AppStateSecurity::loadSecuritySnapshot()
{
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary) {
        co_return;
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    const qint64 revision = m_privacyRevision;
    JsonObject answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<JsonObject> request = m_host.api()->getJson(kSecurityPath);
        answer = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!watch.alive() || !m_host.isCurrentAccountBoundary(*boundary)) {
        co_return;
    }
    if (failure) {
        m_host.setSecurityMessage(kLoadFailed);
        m_host.setError(authFailureText(failure));
        co_return;
    }
    acceptSecuritySnapshot(answer, revision);
    if (m_host.securityMessage() == kLoadFailed) {
        m_host.setSecurityMessage(QString());
    }
    m_host.setError(std::nullopt);
}

QCoro::Task<void> AppStateSecurity::loadSecurity()
{
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary) {
        co_return;
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    std::vector<QCoro::Task<void>> loads;
    loads.push_back(loadSecuritySnapshot());
    loads.push_back(m_closeFriends.loadCloseFriends(true));
    QCoro::Task<void> both = whenAll(std::move(loads));
    co_await std::move(both);
    if (watch.alive() && m_host.isCurrentAccountBoundary(*boundary)) {
        m_host.emit();
    }
}

QCoro::Task<bool> AppStateSecurity::revokeSession(QString sessionId)
{
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary || sessionId.trimmed().isEmpty()) {
        co_return false;
    }
    QString path;
    try {
        path = buildPath({u"auth", u"security", u"sessions", sessionId});
    } catch (const ArgumentError&) {
        // "." and ".." would change the request's path: never sent.
        co_return false;
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    m_host.setSecurityMessage(QStringLiteral("Завершаем сессию..."));
    m_host.emit();
    const std::function<QCoro::Task<JsonObject>()> send = [&] {
        return m_host.api()->deleteJson(path);
    };
    QCoro::Task<std::optional<JsonObject>> settled = settleSecurityRequest(&m_host, watch, *boundary, send);
    if (!co_await std::move(settled)) {
        co_return false;
    }
    QCoro::Task<void> reload = loadSecuritySnapshot();
    co_await std::move(reload);
    if (!watch.alive() || !m_host.isCurrentAccountBoundary(*boundary)) {
        co_return false;
    }
    m_host.setSecurityMessage(QStringLiteral("Сессия завершена."));
    m_host.setError(std::nullopt);
    m_host.emit();
    co_return true;
}

QCoro::Task<bool> AppStateSecurity::updateRecoveryEmail(QString email)
{
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary) {
        co_return false;
    }
    const QString address = email.trimmed().toLower();
    const FacetLifetime::Watch watch = m_lifetime.watch();
    const qint64 revision = m_privacyRevision;
    m_host.setSecurityMessage(QStringLiteral("Сохраняем резервную почту..."));
    m_host.emit();
    const std::function<QCoro::Task<JsonObject>()> send = [&] {
        JsonObject body{{QStringLiteral("recovery_email"), address}};
        return m_host.api()->patchJson(kSecurityPath, std::move(body));
    };
    QCoro::Task<std::optional<JsonObject>> settled = settleSecurityRequest(&m_host, watch, *boundary, send);
    const std::optional<JsonObject> settledAnswer = co_await std::move(settled);
    if (!settledAnswer) {
        co_return false;
    }
    const JsonObject& answer = *settledAnswer;
    acceptSecuritySnapshot(answer, revision);
    if (address.isEmpty()) {
        m_host.setSecurityMessage(QStringLiteral("Резервная почта удалена."));
    } else if (m_snapshot.recoveryEmailVerified()) {
        m_host.setSecurityMessage(QStringLiteral("Резервная почта сохранена."));
    } else {
        m_host.setSecurityMessage(QStringLiteral("Резервная почта сохранена. Отправьте код подтверждения."));
    }
    m_host.setError(std::nullopt);
    m_host.emit();
    co_return true;
}

QCoro::Task<bool> AppStateSecurity::sendRecoveryEmailCode()
{
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary) {
        co_return false;
    }
    if (m_snapshot.recoveryEmail().trimmed().isEmpty()) {
        m_host.setSecurityMessage(QStringLiteral("Сначала сохраните резервную почту."));
        m_host.emit();
        co_return false;
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    const qint64 revision = m_privacyRevision;
    m_host.setSecurityMessage(QStringLiteral("Отправляем код подтверждения..."));
    m_host.emit();
    const std::function<QCoro::Task<JsonObject>()> send = [&] {
        return m_host.api()->postJson(QStringLiteral("/auth/security/recovery-email/send-code/"), JsonObject());
    };
    QCoro::Task<std::optional<JsonObject>> settled = settleSecurityRequest(&m_host, watch, *boundary, send);
    const std::optional<JsonObject> settledAnswer = co_await std::move(settled);
    if (!settledAnswer) {
        co_return false;
    }
    const JsonObject& answer = *settledAnswer;
    if (answer.value(u"security").isObject()) {
        acceptSecuritySnapshot(answer.value(u"security").toObject(), revision);
    }
    m_host.setSecurityMessage(QStringLiteral("Код отправлен на резервную почту."));
    m_host.setError(std::nullopt);
    m_host.emit();
    co_return true;
}

QCoro::Task<bool> AppStateSecurity::verifyRecoveryEmailCode(QString code)
{
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary) {
        co_return false;
    }
    const QString digits = codeDigits(code);
    if (digits.size() != 6) {
        m_host.setSecurityMessage(QStringLiteral("Введите 6 цифр из письма."));
        m_host.emit();
        co_return false;
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    const qint64 revision = m_privacyRevision;
    m_host.setSecurityMessage(QStringLiteral("Подтверждаем резервную почту..."));
    m_host.emit();
    const std::function<QCoro::Task<JsonObject>()> send = [&] {
        JsonObject body{{QStringLiteral("code"), digits}};
        return m_host.api()->postJson(QStringLiteral("/auth/security/recovery-email/verify/"), std::move(body));
    };
    QCoro::Task<std::optional<JsonObject>> settled = settleSecurityRequest(&m_host, watch, *boundary, send);
    const std::optional<JsonObject> settledAnswer = co_await std::move(settled);
    if (!settledAnswer) {
        co_return false;
    }
    const JsonObject& answer = *settledAnswer;
    acceptSecuritySnapshot(answer, revision);
    m_host.setSecurityMessage(QStringLiteral("Резервная почта подтверждена."));
    m_host.setError(std::nullopt);
    m_host.emit();
    co_return true;
}

void AppStateSecurity::resetForAccount()
{
    m_privacy.cancelPrivacyChanges();
    m_snapshot = AccountSecuritySnapshot();
    m_closeFriends.clear();
    m_host.setSecurityMessage(QString());
}

} // namespace vesk
