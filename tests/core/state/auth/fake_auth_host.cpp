#include "tests/core/state/auth/fake_auth_host.h"

#include "core/api/tolvane_api.h"
#include "core/util/errors.h"

#include <QRegularExpression>

namespace vesk::test {

FakeAuthHost::FakeAuthHost(std::shared_ptr<TolvaneApi> api) : m_api(std::move(api)) {}

void FakeAuthHost::setError(std::optional<QString> text)
{
    if (text && text->toLower().contains(u"stale_auth_context")) {
        return;
    }
    error = std::move(text);
}

AppAccountBoundary FakeAuthHost::captureAccountBoundary() const
{
    return AppAccountBoundary{sessionToken.value_or(QString()).trimmed(), authScheme.trimmed(),
                              sessionId.value_or(QString()).trimmed(), userId.trimmed()};
}

bool FakeAuthHost::isCurrentAccountBoundary(const AppAccountBoundary& boundary) const
{
    const AppAccountBoundary now = captureAccountBoundary();
    return !disposed && now.token == boundary.token && now.authScheme == boundary.authScheme
        && now.sessionId == boundary.sessionId
        && (boundary.userId.isEmpty() || boundary.userId == u"0" || boundary.userId == now.userId);
}

QString FakeAuthHost::authSchemeForToken(const QString& token, const QString& storedScheme) const
{
    static const QRegularExpression part(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]+={0,2}")));
    const QStringList parts = token.trimmed().split(u'.');
    bool jwt = parts.size() == 3 && !token.contains(u' ');
    for (const QString& p : parts) {
        jwt = jwt && part.match(p).hasMatch();
    }
    const QString scheme = storedScheme.trimmed();
    if (jwt && (scheme.isEmpty() || scheme.compare(u"token", Qt::CaseInsensitive) == 0)) {
        return QStringLiteral("Bearer");
    }
    return scheme.isEmpty() ? QStringLiteral("Token") : scheme;
}

QCoro::Task<void> FakeAuthHost::logoutSession()
{
    // The sign-in that calls this has already moved the generation on.
    ++logouts;
    setSessionCredentials(std::nullopt, QStringLiteral("Token"), std::nullopt);
    userId.clear();
    co_return;
}

QCoro::Task<void> FakeAuthHost::awaitLogoutInFlight()
{
    co_return;
}

QCoro::Task<void> FakeAuthHost::persistStep(FakeAuthHost* self, SignInSession session)
{
    if (self->persistGate) {
        const std::shared_ptr<OneShot<void>> gate = self->persistGate;
        co_await gate->wait();
    }
    if (session.generation != self->generation) {
        co_return;
    }
    self->persisted.append(session);
    if (self->failPersist) {
        throw StateError(QStringLiteral("Session persistence unavailable"));
    }
    co_await self->secureStore->write(QStringLiteral("tolvane_token"), session.token);
    if (session.refreshToken.isEmpty()) {
        co_await self->secureStore->remove(QStringLiteral("tolvane_refresh_token"));
    } else {
        co_await self->secureStore->write(QStringLiteral("tolvane_refresh_token"), session.refreshToken);
    }
    if (session.sessionId.isEmpty()) {
        co_await self->secureStore->remove(QStringLiteral("tolvane_session_id"));
    } else {
        co_await self->secureStore->write(QStringLiteral("tolvane_session_id"), session.sessionId);
    }
}

QCoro::Task<void> FakeAuthHost::persistSignInSession(SignInSession session)
{
    auto action = [this, session] { return persistStep(this, session); };
    return m_chain.run(std::move(action));
}

void FakeAuthHost::setSessionCredentials(std::optional<QString> token, QString scheme, std::optional<QString> session)
{
    sessionToken = token;
    authScheme = scheme;
    sessionId = session;
    m_api->setToken(std::move(token));
    m_api->setAuthScheme(std::move(scheme));
    m_api->setSessionId(std::move(session));
}

QCoro::Task<void> FakeAuthHost::refreshRemote(bool silent)
{
    refreshes.append(silent);
    co_return;
}

} // namespace vesk::test
