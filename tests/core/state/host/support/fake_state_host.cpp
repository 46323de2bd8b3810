#include "tests/core/state/host/support/fake_state_host.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/state/account_keys.h"

namespace vesk::test {

FakeStateHost::FakeStateHost()
    : m_memoryPreferences(std::make_shared<InMemoryPreferencesStore>())
    , m_preferences(m_memoryPreferences)
    , m_timers(std::make_unique<FakeTimerSource>(fakeClock))
    , m_runtime(std::make_unique<AsyncRuntime>())
{
    m_runtime->setSpawnErrorHook([this](std::exception_ptr error) { spawnErrors.append(error); });
}

FakeStateHost::~FakeStateHost()
{
    if (m_api) {
        m_api->close();
    }
}

void FakeStateHost::signIn(const QString& token, TolvaneUser user, const QString& sessionId)
{
    m_token = token;
    m_sessionId = sessionId;
    m_user = std::move(user);
    api()->setToken(m_token);
    api()->setSessionId(m_sessionId);
}

void FakeStateHost::signOut()
{
    m_token.reset();
    m_sessionId.reset();
    m_user = TolvaneUser();
    if (m_api) {
        m_api->setToken(std::nullopt);
        m_api->setSessionId(std::nullopt);
    }
}

bool FakeStateHost::isAuthenticated() const
{
    return m_token && !m_token->isEmpty();
}

AppAccountBoundary FakeStateHost::captureAccountBoundary() const
{
    return {m_token.value_or(QString()).trimmed(), m_scheme.trimmed(), m_sessionId.value_or(QString()).trimmed(),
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
    return !m_disposed && accountBoundaryHolds(captureAccountBoundary(), boundary);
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
