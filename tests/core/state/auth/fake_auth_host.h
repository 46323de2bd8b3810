#pragma once

#include "core/state/auth/auth_state_host.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/serial_chain.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vesk::test {

// The state core as the sign-in flows see it, kept in memory: the session
// fields, a persistence chain writing the session keys into an in-memory
// secure store, sign-out, the reset and the refresh as counters.
class FakeAuthHost final : public AuthStateHost {
public:
    explicit FakeAuthHost(std::shared_ptr<TolvaneApi> api);

    [[nodiscard]] bool isDisposed() const override { return disposed; }
    [[nodiscard]] const std::shared_ptr<TolvaneApi>& api() const override { return m_api; }
    void setError(std::optional<QString> text) override;
    void setAuthMessage(QString message) override { authMessage = std::move(message); }
    void emit() override { ++emits; }
    [[nodiscard]] AppSignInFlow& signInFlow() override { return flow; }
    [[nodiscard]] AppAccountBoundary captureAccountBoundary() const override;
    [[nodiscard]] bool isCurrentAccountBoundary(const AppAccountBoundary& boundary) const override;
    [[nodiscard]] const std::optional<QString>& token() const override { return sessionToken; }
    [[nodiscard]] qint64 sessionGeneration() const override { return generation; }
    void bumpSessionGeneration() override { ++generation; }
    [[nodiscard]] QString authSchemeForToken(const QString& token, const QString& storedScheme) const override;
    [[nodiscard]] QCoro::Task<void> logoutSession() override;
    [[nodiscard]] QCoro::Task<void> awaitLogoutInFlight() override;
    [[nodiscard]] QCoro::Task<void> persistSignInSession(SignInSession session) override;
    void setSessionCredentials(std::optional<QString> token, QString authScheme,
                               std::optional<QString> sessionId) override;
    void enterRealMode() override { ++resets; }
    [[nodiscard]] bool refreshingRemote() const override { return refreshRunning; }
    [[nodiscard]] QCoro::Task<void> refreshRemote(bool silent) override;

    bool disposed = false;
    std::optional<QString> error;
    QString authMessage;
    int emits = 0;
    AppSignInFlow flow;
    std::optional<QString> sessionToken;
    QString authScheme = QStringLiteral("Token");
    std::optional<QString> sessionId;
    QString userId;
    qint64 generation = 0;
    int logouts = 0;
    int resets = 0;
    QList<bool> refreshes; // the silent flag of each call
    bool refreshRunning = false;
    // The persistence step fails with the state error of the chain.
    bool failPersist = false;
    // When set, persistence waits for it (so a test can act meanwhile).
    std::shared_ptr<OneShot<void>> persistGate;
    QList<SignInSession> persisted;
    std::shared_ptr<InMemorySecureStore> secureStore = std::make_shared<InMemorySecureStore>();

private:
    [[nodiscard]] static QCoro::Task<void> persistStep(FakeAuthHost* self, SignInSession session);

    std::shared_ptr<TolvaneApi> m_api;
    SerialChain m_chain;
};

} // namespace vesk::test
