#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace vesk {

class CloseFriendInfo;

// The security part as blocking and the trash reach it; AppStateSecurity
// implements it.
class SecurityAccess {
public:
    SecurityAccess() = default;
    SecurityAccess(const SecurityAccess&) = delete;
    SecurityAccess& operator=(const SecurityAccess&) = delete;
    virtual ~SecurityAccess();

    // Reloads the snapshot whose block lists the blocked-accounts screen shows.
    [[nodiscard]] virtual QCoro::Task<void> loadSecuritySnapshot() = 0;
    // The Russian status text for a failure's text form.
    [[nodiscard]] virtual QString friendlySecurityError(const QString& errorText) const = 0;
    virtual void filterCloseFriends(const std::function<bool(const CloseFriendInfo&)>& keep) = 0;
};

} // namespace vesk
