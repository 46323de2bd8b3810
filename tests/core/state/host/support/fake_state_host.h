#pragma once

#include "core/models/tolvane_user.h"
#include "core/state/host/state_host.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace vesk::test {

// A state core for facet tests: a session that tests set and change, the
// boundary rules of the state, a real API client for the fake service at
// https://api.vesk.test/api (made on first use), in-memory preferences and
// a fake clock with fake timers. Counts notifications and publications.
class FakeStateHost : public StateHost {
public:
    FakeStateHost();
    ~FakeStateHost() override;

    // Signs in (token, scheme "Token", session) as `user`; the API client
    // gets the same credentials.
    void signIn(const QString& token, TolvaneUser user, const QString& sessionId = QStringLiteral("session-1"));
    void signOut();
    void setUser(TolvaneUser user) { m_user = std::move(user); }
    void dispose() { m_disposed = true; }

    [[nodiscard]] bool isDisposed() const override { return m_disposed; }
    [[nodiscard]] bool isAuthenticated() const override;
    [[nodiscard]] const TolvaneUser& user() const override { return m_user; }
    [[nodiscard]] AppAccountBoundary captureAccountBoundary() const override;
    [[nodiscard]] std::optional<AppAccountBoundary> captureAuthenticatedAccountBoundary() const override;
    [[nodiscard]] bool isCurrentAccountBoundary(const AppAccountBoundary& boundary) const override;
    [[nodiscard]] QString accountPrefsKey(QStringView base) const override;
    [[nodiscard]] bool appLocked() const override { return locked; }

    [[nodiscard]] const std::shared_ptr<TolvaneApi>& api() const override;
    [[nodiscard]] std::shared_ptr<AccountBoundTolvaneApi> accountApi(const AppAccountBoundary& boundary) override;
    [[nodiscard]] const std::shared_ptr<PreferencesStore>& preferences() const override { return m_preferences; }
    [[nodiscard]] const Clock& clock() const override { return fakeClock; }
    [[nodiscard]] TimerSource& timers() const override { return *m_timers; }
    [[nodiscard]] AsyncRuntime& asyncRuntime() const override { return *m_runtime; }

    [[nodiscard]] const std::optional<QString>& error() const override { return m_error; }
    void setError(std::optional<QString> error) override;
    void setSecurityMessage(QString message) override { securityMessage = std::move(message); }
    void emit() override { ++emits; }
    void notifyListeners() override { ++notifications; }

    [[nodiscard]] bool updateRequired() const override { return mandatoryUpdate; }
    [[nodiscard]] bool backendBindingBlocked() const override { return bindingBlocked; }
    void setRemoteSynced(bool synced) override { remoteSynced = synced; }
    void setHomeFeedLoading(bool loading) override;
    void bumpHomeFeedRevision() override { ++homeFeedRevision; }
    [[nodiscard]] bool isInvalidAuthFailure(const TolvaneApiException& error) const override;
    void recordLegalAccessDenial(const TolvaneApiException& error) override;
    [[nodiscard]] QCoro::Task<void> expireAuthSession() override;

    [[nodiscard]] InMemoryPreferencesStore& prefs() const { return *m_memoryPreferences; }
    [[nodiscard]] FakeTimerSource& fakeTimers() const { return *m_timers; }
    // Moves the fake clock, running the timers that come due.
    void advanceMillis(qint64 millis) { fakeClock.advance(millis * 1000); }

    FakeClock fakeClock{Instant::fromSeconds(1'800'000'000)};
    QString securityMessage;
    int notifications = 0;
    int emits = 0;
    bool locked = false;
    bool mandatoryUpdate = false;
    bool bindingBlocked = false;
    bool remoteSynced = false;
    bool homeFeedLoading = false;
    // Every value homeFeedLoading took, in order.
    QList<bool> homeFeedLoadingChanges;
    qint64 homeFeedRevision = 0;
    QStringList legalDenials;
    int authExpiries = 0;
    // What escaped fire-and-forget work.
    QList<std::exception_ptr> spawnErrors;

private:
    std::optional<QString> m_token;
    QString m_scheme = QStringLiteral("Token");
    std::optional<QString> m_sessionId;
    TolvaneUser m_user;
    bool m_disposed = false;
    std::optional<QString> m_error;
    std::shared_ptr<InMemoryPreferencesStore> m_memoryPreferences;
    std::shared_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<FakeTimerSource> m_timers;
    std::unique_ptr<AsyncRuntime> m_runtime;
    mutable std::shared_ptr<TolvaneApi> m_api;
};

// A user with an id, a username and a display name.
[[nodiscard]] TolvaneUser makeUser(const QString& id, const QString& username, const QString& name = {},
                                   const QString& avatar = {});

} // namespace vesk::test
