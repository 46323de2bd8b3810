#include "core/state/auth/auth_session_starter.h"

#include "core/api/tolvane_api.h"
#include "core/state/auth/auth_failure.h"
#include "core/state/auth/auth_stage_reporter.h"
#include "core/state/host/state_host.h"
#include "core/state/auth/sign_in_answer.h"

namespace vesk {
namespace {

std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text->trimmed();
}

} // namespace

AuthSessionStarter::AuthSessionStarter(StateHost& host, AuthStageReporter& stages) : m_host(host), m_stages(stages)
{
}

QCoro::Task<bool> AuthSessionStarter::completeEmailAuth(JsonObject answer, QString successText)
{
    const std::optional<SignInCredentials> credentials = readSignInCredentials(answer);
    if (!credentials) {
        m_host.setAuthMessage(QStringLiteral("Не удалось завершить вход. Попробуйте ещё раз."));
        m_host.emit();
        co_return false;
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    QCoro::Task<void> signIn = signInWithToken(credentials->token, credentials->refreshToken, credentials->authScheme,
                                               credentials->sessionId);
    co_await std::move(signIn);
    if (!watch.alive()) {
        co_return false;
    }
    const std::optional<QString>& token = m_host.token();
    if (!token || token->isEmpty() || *token != credentials->token) {
        co_return false;
    }
    AppSignInFlow& flow = m_host.signInFlow();
    flow.registrationSession.reset();
    flow.registrationEmail.reset();
    flow.accountRestoreUntil.reset();
    m_host.setAuthMessage(std::move(successText));
    m_host.setError(std::nullopt);
    m_host.emit();
    co_return true;
}

QCoro::Task<void> AuthSessionStarter::signInWithToken(QString token, std::optional<QString> refreshToken,
                                                      QString authScheme, std::optional<QString> sessionId)
{
    const QString newToken = token.trimmed();
    if (newToken.isEmpty()) {
        co_return;
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    m_host.bumpSessionGeneration();
    const qint64 generation = m_host.sessionGeneration();
    const auto stopped = [&] { return !watch.alive() || m_host.isDisposed() || m_host.sessionGeneration() != generation; };

    QString current = m_host.token().value_or(QString()).trimmed();
    if (current.isEmpty()) {
        current = m_host.api()->token().value_or(QString()).trimmed();
    }
    if (!current.isEmpty() && current != newToken) {
        // The other account is signed out first; its state is cleared even
        // when the device failed to record that.
        try {
            QCoro::Task<void> logout = m_host.logoutSession();
            co_await std::move(logout);
        } catch (...) {
        }
        if (!watch.alive()) {
            co_return;
        }
    }
    try {
        QCoro::Task<void> running = m_host.awaitLogoutInFlight();
        co_await std::move(running);
    } catch (...) {
    }
    if (stopped()) {
        co_return;
    }

    const QString scheme = m_host.authSchemeForToken(newToken, authScheme);
    const std::optional<QString> session = trimmedOrNone(sessionId);
    SignInSession stored;
    stored.token = newToken;
    stored.refreshToken = trimmedOrNone(refreshToken).value_or(QString());
    stored.sessionId = session.value_or(QString());
    stored.authScheme = scheme;
    stored.generation = generation;
    std::exception_ptr persistFailure;
    try {
        QCoro::Task<void> persist = m_host.persistSignInSession(stored);
        co_await std::move(persist);
    } catch (...) {
        persistFailure = std::current_exception();
    }
    if (stopped()) {
        co_return;
    }
    if (persistFailure) {
        m_host.setAuthMessage(QStringLiteral(
            "Не удалось сохранить вход на этом устройстве. Перезапустите Vesk и запросите новый код."));
        m_host.setError(authFailureText(persistFailure));
        m_host.emit();
        co_return;
    }

    m_host.setSessionCredentials(newToken, scheme, session);
    m_host.enterRealMode();
    m_stages.clearReportedAuthStages();
    QCoro::Task<void> refresh = m_host.refreshRemote(false);
    co_await std::move(refresh);
}

} // namespace vesk
