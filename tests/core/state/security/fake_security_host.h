#pragma once

#include "core/state/security/security_state_host.h"

#include <QString>

#include <memory>
#include <optional>

namespace vesk::test {

// The state core as the security parts see it, kept in memory.
class FakeSecurityHost final : public SecurityStateHost {
public:
    explicit FakeSecurityHost(std::shared_ptr<TolvaneApi> api) : m_api(std::move(api)) {}

    [[nodiscard]] bool isDisposed() const override { return disposed; }
    [[nodiscard]] bool isAuthenticated() const override { return token && !token->isEmpty(); }
    [[nodiscard]] const std::shared_ptr<TolvaneApi>& api() const override { return m_api; }
    void setError(std::optional<QString> text) override;
    void setAuthMessage(QString message) override { authMessage = std::move(message); }
    [[nodiscard]] const QString& securityMessage() const override { return message; }
    void setSecurityMessage(QString text) override { message = std::move(text); }
    void emit() override { ++emits; }
    [[nodiscard]] std::optional<AppAccountBoundary> captureAuthenticatedAccountBoundary() const override;
    [[nodiscard]] bool isCurrentAccountBoundary(const AppAccountBoundary& boundary) const override;
    [[nodiscard]] AppPasscodeStatus& passcode() override { return passcodeStatus; }
    [[nodiscard]] QCoro::Task<void> logout() override;

    bool disposed = false;
    std::optional<QString> token = QStringLiteral("token-a");
    QString userId = QStringLiteral("42");
    std::optional<QString> error;
    QString authMessage;
    QString message;
    int emits = 0;
    int logouts = 0;
    bool failLogout = false;
    AppPasscodeStatus passcodeStatus;

private:
    std::shared_ptr<TolvaneApi> m_api;
};

} // namespace vesk::test
