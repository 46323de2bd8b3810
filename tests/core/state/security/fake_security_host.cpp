#include "tests/core/state/security/fake_security_host.h"

#include "core/util/errors.h"

namespace vesk::test {

void FakeSecurityHost::setError(std::optional<QString> text)
{
    if (text && text->toLower().contains(u"stale_auth_context")) {
        return;
    }
    error = std::move(text);
}

std::optional<AppAccountBoundary> FakeSecurityHost::captureAuthenticatedAccountBoundary() const
{
    if (!isAuthenticated()) {
        return std::nullopt;
    }
    return AppAccountBoundary{token->trimmed(), QStringLiteral("Token"), QString(), userId};
}

bool FakeSecurityHost::isCurrentAccountBoundary(const AppAccountBoundary& boundary) const
{
    return !disposed && token.value_or(QString()).trimmed() == boundary.token && boundary.userId == userId;
}

QCoro::Task<void> FakeSecurityHost::logout()
{
    ++logouts;
    token.reset();
    userId.clear();
    authMessage.clear();
    passcodeStatus.locked = false;
    passcodeStatus.failures = 0;
    if (failLogout) {
        throw StateError(QStringLiteral("Preferences unavailable"));
    }
    co_return;
}

} // namespace vesk::test
