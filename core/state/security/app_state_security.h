#pragma once

#include "core/json/json_value.h"
#include "core/models/account_security_snapshot.h"
#include "core/state/auth/facet_lifetime.h"
#include "core/state/security/account_deletion.h"
#include "core/state/security/account_password_settings.h"
#include "core/state/security/close_friends_list.h"
#include "core/state/security/privacy_change_queue.h"
#include "core/state/security/security_access.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace vesk {

class AsyncRuntime;
class StateHost;

// The account-protection part of AppState: the security snapshot (replaced
// as a whole, never edited in place) with its loads, sessions and the
// recovery e-mail, and the parts for the password, the account's deletion,
// close friends and the privacy queue. Every changing operation answers
// false at once without a signed-in user, checks its input before any
// request, drops its result when the account changed meanwhile, and never
// throws to a screen. The other parts reach it through SecurityAccess.
class AppStateSecurity final : public SecurityAccess {
public:
    AppStateSecurity(StateHost& host, AsyncRuntime& runtime);

    [[nodiscard]] const AccountSecuritySnapshot& securitySnapshot() const noexcept { return m_snapshot; }
    void setSecuritySnapshot(AccountSecuritySnapshot snapshot) { m_snapshot = std::move(snapshot); }
    // Bumped whenever the privacy settings shown change locally.
    [[nodiscard]] qint64 privacyRevision() const noexcept { return m_privacyRevision; }
    void bumpPrivacyRevision() noexcept { ++m_privacyRevision; }

    [[nodiscard]] AccountPasswordSettings& password() noexcept { return m_password; }
    [[nodiscard]] AccountDeletion& deletion() noexcept { return m_deletion; }
    [[nodiscard]] CloseFriendsList& closeFriends() noexcept { return m_closeFriends; }
    [[nodiscard]] PrivacyChangeQueue& privacy() noexcept { return m_privacy; }

    // The snapshot and the close friends together; notifies once.
    [[nodiscard]] QCoro::Task<void> loadSecurity();
    // Does not notify; its callers do.
    [[nodiscard]] QCoro::Task<void> loadSecuritySnapshot() override;
    [[nodiscard]] QString friendlySecurityError(const QString& errorText) const override;
    void filterCloseFriends(const std::function<bool(const CloseFriendInfo&)>& keep) override;
    // An answer that left the service before the latest privacy edit (or
    // while one is being saved) keeps the privacy settings shown.
    void acceptSecuritySnapshot(const JsonObject& answer, qint64 revisionBeforeRequest);

    [[nodiscard]] QCoro::Task<bool> revokeSession(QString sessionId);
    // An empty address removes the recovery e-mail.
    [[nodiscard]] QCoro::Task<bool> updateRecoveryEmail(QString email);
    [[nodiscard]] QCoro::Task<bool> sendRecoveryEmailCode();
    [[nodiscard]] QCoro::Task<bool> verifyRecoveryEmailCode(QString code);

    // The account reset: privacy edits cancelled, the empty snapshot, no
    // close friends, no status text. Does not notify.
    void resetForAccount();

    // Every character that is not a decimal digit removed.
    [[nodiscard]] static QString codeDigits(QStringView code);

private:
    StateHost& m_host;
    AccountSecuritySnapshot m_snapshot;
    qint64 m_privacyRevision = 0;
    AccountPasswordSettings m_password;
    AccountDeletion m_deletion;
    CloseFriendsList m_closeFriends;
    PrivacyChangeQueue m_privacy;
    FacetLifetime m_lifetime;
};

} // namespace vesk
