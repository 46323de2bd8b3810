#include "core/state/security/app_state_security.h"

#include "core/api/tolvane_api.h"
#include "core/state/auth/account_recovery.h"
#include "core/state/auth/auth_failure.h"
#include "core/state/security/friendly_security_error.h"
#include "core/state/security/settle_security_request.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/util/async/when_all.h"
#include "core/util/errors.h"
#include "core/util/path_segments.h"

namespace vesk {
namespace {

const QString kLoadFailed = QStringLiteral("Не удалось загрузить настройки безопасности.");
const QString kSecurityPath = QStringLiteral("/auth/security/");

} // namespace

AppStateSecurity::AppStateSecurity(StateHost& host, AsyncRuntime& runtime)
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
    const AccountScope scope(m_host, m_lifetime.watch(), *boundary);
    const qint64 revision = m_privacyRevision;
    // The security part asks through the plain client, as it always has.
    auto get = [this](TolvaneApi&) { return m_host.api()->getJson(kSecurityPath); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, get);
    const AccountAnswer<JsonObject> settled = co_await std::move(request);
    if (settled.isStale()) {
        co_return;
    }
    if (settled.failed()) {
        m_host.setSecurityMessage(kLoadFailed);
        m_host.setError(authFailureText(settled.error()));
        co_return;
    }
    const JsonObject& answer = settled.get();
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
    const AccountScope scope(m_host, m_lifetime.watch(), *boundary);
    std::vector<QCoro::Task<void>> loads;
    loads.push_back(loadSecuritySnapshot());
    loads.push_back(m_closeFriends.loadCloseFriends(true));
    QCoro::Task<AccountAnswer<void>> both = settle(scope, whenAll(std::move(loads)));
    const AccountAnswer<void> loaded = co_await std::move(both);
    if (loaded.isStale()) {
        co_return;
    }
    loaded.rethrowFailure();
    m_host.emit();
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
    QCoro::Task<AccountAnswer<void>> reload = settle(AccountScope(m_host, watch, *boundary), loadSecuritySnapshot());
    const AccountAnswer<void> reloaded = co_await std::move(reload);
    if (reloaded.isStale()) {
        co_return false;
    }
    reloaded.rethrowFailure();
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

SecurityAccess::~SecurityAccess() = default;

QString AppStateSecurity::friendlySecurityError(const QString& errorText) const
{
    return vesk::friendlySecurityError(errorText);
}

void AppStateSecurity::filterCloseFriends(const std::function<bool(const CloseFriendInfo&)>& keep)
{
    m_closeFriends.filterCloseFriends(keep);
}

} // namespace vesk
