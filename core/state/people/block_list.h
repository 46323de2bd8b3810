#pragma once

#include "core/json/json_value.h"
#include "core/state/host/account_call.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>

namespace vesk {

class BlockedUserPurge;
class AppStateCommunity;
class PeopleDirectory;
class SecurityAccess;
class StateHost;
struct AppAccountBoundary;

// Putting users and vesks on the block list and taking them off. The
// service owns the list: after each change the security snapshot is
// reloaded. Progress and outcome go to the security status text; an
// account switch during any wait ends the operation with false and leaves
// the new account untouched.
class BlockList : public QObject {
public:
    BlockList(StateHost& host, SecurityAccess& security, AppStateCommunity& community, PeopleDirectory& people,
              BlockedUserPurge& purge, QObject* parent = nullptr);

    // True when the block is in force and the purge ran.
    [[nodiscard]] QCoro::Task<bool> blockUserByUsername(QString username);
    [[nodiscard]] QCoro::Task<bool> unblockUser(QString userId);
    // `text`: the vesk's @username or a link to it; the service resolves it.
    [[nodiscard]] QCoro::Task<bool> blockVesk(QString text);
    [[nodiscard]] QCoro::Task<bool> unblockVesk(QString veskId);

private:
    // The failure of a step of the current account: friendly status text,
    // raw text as the error. False in every case.
    bool fail(const std::exception_ptr& failure);
    void show(const QString& message);
    // The outcome text, the error cleared, notified.
    void succeed(const QString& message);
    // True when the answer came for the current account; a failure is
    // reported (false), a stale answer dropped (false).
    template<typename T>
    bool landed(const AccountAnswer<T>& answer);
    // The security snapshot reloaded, as landed() tells.
    [[nodiscard]] QCoro::Task<bool> reloadSnapshot(AccountScope scope);
    // The vesk block change answered: the snapshot reloaded, then `done`.
    [[nodiscard]] QCoro::Task<bool> finishVeskChange(AccountScope scope, QCoro::Task<AccountAnswer<JsonObject>> request,
                                                     QString done);

    StateHost& m_host;
    SecurityAccess& m_security;
    AppStateCommunity& m_community;
    PeopleDirectory& m_people;
    BlockedUserPurge& m_purge;
};

} // namespace vesk
