#include "tests/support/core/fake_state_host.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/state/account_keys.h"
#include "core/util/errors.h"

#include <QRegularExpression>

namespace vesk::test {

FakeStateHost::FakeStateHost(std::shared_ptr<TolvaneApi> api)
    : m_memoryPreferences(std::make_shared<InMemoryPreferencesStore>())
    , m_preferences(m_memoryPreferences)
    , m_timers(std::make_unique<FakeTimerSource>(fakeClock))
    , m_random(std::make_unique<SeededRandom>(7))
    , m_runtime(std::make_unique<AsyncRuntime>())
    , m_api(std::move(api))
{
    m_runtime->setSpawnErrorHook([this](std::exception_ptr error) { spawnErrors.append(error); });
}

FakeStateHost::~FakeStateHost()
{
    if (m_api && m_ownsApi) {
        m_api->close();
    }
}

void FakeStateHost::signIn(const QString& token, TolvaneUser user, const QString& session)
{
    sessionToken = token;
    sessionId = session;
    m_user = std::move(user);
    api()->setToken(sessionToken);
    api()->setSessionId(sessionId);
}

void FakeStateHost::signOut()
{
    sessionToken.reset();
    sessionId.reset();
    m_user = TolvaneUser();
    if (m_api) {
        m_api->setToken(std::nullopt);
        m_api->setSessionId(std::nullopt);
    }
}

void FakeStateHost::setUserId(const QString& id)
{
    TolvaneUser::Fields fields;
    fields.id = id;
    m_user = TolvaneUser(std::move(fields));
}

bool FakeStateHost::isAuthenticated() const
{
    return sessionToken && !sessionToken->isEmpty();
}

AppAccountBoundary FakeStateHost::captureAccountBoundary() const
{
    return {sessionToken.value_or(QString()).trimmed(), authScheme.trimmed(), sessionId.value_or(QString()).trimmed(),
            m_user.id().trimmed()};
}

std::optional<AppAccountBoundary> FakeStateHost::captureAuthenticatedAccountBoundary() const
{
    if (!isAuthenticated()) {
        return std::nullopt;
    }
    return captureAccountBoundary();
}

bool FakeStateHost::isCurrentAccountBoundary(const AppAccountBoundary& boundary) const
{
    return !disposed && accountBoundaryHolds(captureAccountBoundary(), boundary);
}

QString FakeStateHost::accountPrefsKey(QStringView base) const
{
    return accountPrefsKeyFor(base, m_user);
}

const std::shared_ptr<TolvaneApi>& FakeStateHost::api() const
{
    if (!m_api) {
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.requestTimeoutMicros = 20'000'000;
        m_api = TolvaneApi::create(options);
        m_ownsApi = true;
    }
    return m_api;
}

std::shared_ptr<AccountBoundTolvaneApi> FakeStateHost::accountApi(const AppAccountBoundary& boundary)
{
    return api()->boundToAccount([this, boundary] { return isCurrentAccountBoundary(boundary); });
}

void FakeStateHost::setError(std::optional<QString> error)
{
    if (error && error->toLower().contains(u"stale_auth_context")) {
        return;
    }
    m_error = std::move(error);
}

void FakeStateHost::setHomeFeedLoading(bool loading)
{
    homeFeedLoading = loading;
    homeFeedLoadingChanges.append(loading);
}

QCoro::Task<void> FakeStateHost::refreshRemote(bool silent)
{
    refreshes.append(silent);
    co_return;
}

bool FakeStateHost::isInvalidAuthFailure(const TolvaneApiException& error) const
{
    return error.statusCode() == 401 && !error.isUpdateRequired();
}

void FakeStateHost::recordLegalAccessDenial(const TolvaneApiException& error)
{
    legalDenials.append(error.toString());
}

QCoro::Task<void> FakeStateHost::expireAuthSession()
{
    ++authExpiries;
    signOut();
    co_return;
}

QString FakeStateHost::authSchemeForToken(const QString& token, const QString& storedScheme) const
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

void FakeStateHost::setSessionCredentials(std::optional<QString> token, QString scheme, std::optional<QString> session)
{
    sessionToken = token;
    authScheme = scheme;
    sessionId = session;
    api()->setToken(std::move(token));
    api()->setAuthScheme(std::move(scheme));
    api()->setSessionId(std::move(session));
}

QCoro::Task<void> FakeStateHost::persistStep(FakeStateHost* self, SignInSession session)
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

QCoro::Task<void> FakeStateHost::persistSignInSession(SignInSession session)
{
    auto action = [this, session] { return persistStep(this, session); };
    return m_chain.run(std::move(action));
}

QCoro::Task<void> FakeStateHost::logout()
{
    ++logouts;
    sessionToken.reset();
    m_user = TolvaneUser();
    authMessage.clear();
    passcodeStatus.locked = false;
    passcodeStatus.failures = 0;
    if (failLogout) {
        throw StateError(QStringLiteral("Preferences unavailable"));
    }
    co_return;
}

QCoro::Task<void> FakeStateHost::logoutSession()
{
    // The sign-in that calls this has already moved the generation on.
    ++logouts;
    setSessionCredentials(std::nullopt, QStringLiteral("Token"), std::nullopt);
    m_user = TolvaneUser();
    co_return;
}

QCoro::Task<void> FakeStateHost::awaitLogoutInFlight()
{
    co_return;
}

TolvaneUser makeUser(const QString& id, const QString& username, const QString& name, const QString& avatar)
{
    TolvaneUser::Fields fields;
    fields.id = id;
    fields.username = username;
    fields.displayName = name.isEmpty() ? username : name;
    fields.avatarUrl = avatar;
    return TolvaneUser(std::move(fields));
}

} // namespace vesk::test
