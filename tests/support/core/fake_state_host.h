#pragma once

#include "core/models/tolvane_user.h"
#include "core/state/host/state_host.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/serial_chain.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace vesk::test {

// The one state core for the tests of the state's parts, kept in memory:
// the session fields (public, so a test sets and changes them), the boundary
// rules of the state, an API client (the one given, else a real one for the
// fake service at https://api.vesk.test/api, made on first use), in-memory
// stores, a fake clock with fake timers and a seeded random source. Status
// texts are kept; notifications, publications, sign-outs, resets and
// refreshes are counted; session persistence writes the session keys into
// the in-memory secure store through one chain.
class FakeStateHost final : public StateHost {
public:
    explicit FakeStateHost(std::shared_ptr<TolvaneApi> api = nullptr);
    ~FakeStateHost() override;

    // Signs in (token, scheme "Token", session) as `user`; the API client
    // gets the same credentials.
    void signIn(const QString& token, TolvaneUser user, const QString& sessionId = QStringLiteral("session-1"));
    void signOut();
    void setUser(TolvaneUser user) { m_user = std::move(user); }
    // A user known only by its id.
    void setUserId(const QString& id);
    void dispose() { disposed = true; }

    [[nodiscard]] bool isDisposed() const override { return disposed; }
    [[nodiscard]] bool isAuthenticated() const override;
    [[nodiscard]] const std::optional<QString>& token() const override { return sessionToken; }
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
    [[nodiscard]] RandomSource& random() const override { return *m_random; }
    [[nodiscard]] AsyncRuntime& asyncRuntime() const override { return *m_runtime; }

    [[nodiscard]] const std::optional<QString>& error() const override { return m_error; }
    void setError(std::optional<QString> error) override;
    void setAuthMessage(QString message) override { authMessage = std::move(message); }
    [[nodiscard]] const QString& securityMessage() const override { return message; }
    void setSecurityMessage(QString text) override { message = std::move(text); }
    void emit() override { ++emits; }
    void notifyListeners() override { ++notifications; }

    [[nodiscard]] bool updateRequired() const override { return mandatoryUpdate; }
    [[nodiscard]] bool backendBindingBlocked() const override { return bindingBlocked; }
    void setRemoteSynced(bool synced) override { remoteSynced = synced; }
    void setHomeFeedLoading(bool loading) override;
    void bumpHomeFeedRevision() override { ++homeFeedRevision; }
    [[nodiscard]] bool refreshingRemote() const override { return refreshRunning; }
    [[nodiscard]] QCoro::Task<void> refreshRemote(bool silent) override;
    [[nodiscard]] bool isInvalidAuthFailure(const TolvaneApiException& error) const override;
    void recordLegalAccessDenial(const TolvaneApiException& error) override;
    [[nodiscard]] QCoro::Task<void> expireAuthSession() override;

    [[nodiscard]] AppSignInFlow& signInFlow() override { return flow; }
    [[nodiscard]] qint64 sessionGeneration() const override { return generation; }
    void bumpSessionGeneration() override { ++generation; }
    [[nodiscard]] QString authSchemeForToken(const QString& token, const QString& storedScheme) const override;
    void setSessionCredentials(std::optional<QString> token, QString authScheme,
                               std::optional<QString> sessionId) override;
    [[nodiscard]] QCoro::Task<void> persistSignInSession(SignInSession session) override;
    void enterRealMode() override { ++resets; }
    // Signs out as the security panel does: the session, the sign-in
    // message and the lock go; fails after that with failLogout.
    [[nodiscard]] QCoro::Task<void> logout() override;
    // Signs out as a new sign-in does: the credentials and the user go.
    [[nodiscard]] QCoro::Task<void> logoutSession() override;
    [[nodiscard]] QCoro::Task<void> awaitLogoutInFlight() override;

    [[nodiscard]] AppPasscodeStatus& passcode() override { return passcodeStatus; }
    [[nodiscard]] const QString& directCallDeviceId() const override { return m_directCallDeviceId; }
    void setDirectCallDeviceId(QString id) override { m_directCallDeviceId = std::move(id); }

    [[nodiscard]] InMemoryPreferencesStore& prefs() const { return *m_memoryPreferences; }
    [[nodiscard]] FakeTimerSource& fakeTimers() const { return *m_timers; }
    // Moves the fake clock, running the timers that come due.
    void advanceMillis(qint64 millis) { fakeClock.advance(millis * 1000); }

    FakeClock fakeClock{Instant::fromSeconds(1'800'000'000)};

    // The session.
    std::optional<QString> sessionToken;
    QString authScheme = QStringLiteral("Token");
    std::optional<QString> sessionId;
    qint64 generation = 0;
    bool disposed = false;
    bool locked = false;
    AppSignInFlow flow;
    AppPasscodeStatus passcodeStatus;

    // Status texts and publication.
    QString authMessage;
    // The security panel's status line.
    QString message;
    int notifications = 0;
    int emits = 0;

    // Refresh bookkeeping.
    bool mandatoryUpdate = false;
    bool bindingBlocked = false;
    bool remoteSynced = false;
    bool homeFeedLoading = false;
    // Every value homeFeedLoading took, in order.
    QList<bool> homeFeedLoadingChanges;
    qint64 homeFeedRevision = 0;
    QStringList legalDenials;
    int authExpiries = 0;
    QList<bool> refreshes; // the silent flag of each refreshRemote
    bool refreshRunning = false;

    // Sign-in and sign-out.
    int logouts = 0;
    bool failLogout = false;
    int resets = 0;
    // The persistence step fails with the state error of the chain.
    bool failPersist = false;
    // When set, persistence waits for it (so a test can act meanwhile).
    std::shared_ptr<OneShot<void>> persistGate;
    QList<SignInSession> persisted;
    std::shared_ptr<InMemorySecureStore> secureStore = std::make_shared<InMemorySecureStore>();

    // What escaped fire-and-forget work.
    QList<std::exception_ptr> spawnErrors;

private:
    [[nodiscard]] static QCoro::Task<void> persistStep(FakeStateHost* self, SignInSession session);

    TolvaneUser m_user;
    std::optional<QString> m_error;
    QString m_directCallDeviceId;
    std::shared_ptr<InMemoryPreferencesStore> m_memoryPreferences;
    std::shared_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<FakeTimerSource> m_timers;
    std::unique_ptr<RandomSource> m_random;
    std::unique_ptr<AsyncRuntime> m_runtime;
    SerialChain m_chain;
    mutable std::shared_ptr<TolvaneApi> m_api;
    mutable bool m_ownsApi = false;
};

// A user with an id, a username and a display name.
[[nodiscard]] TolvaneUser makeUser(const QString& id, const QString& username, const QString& name = {},
                                   const QString& avatar = {});

} // namespace vesk::test
