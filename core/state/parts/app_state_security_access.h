#pragma once

#include "core/state/host/security_access.h"

namespace vesk {

class AppStateSecurity;

// The security part as blocking and the trash use it.
class AppStateSecurityAccess final : public SecurityAccess {
public:
    explicit AppStateSecurityAccess(AppStateSecurity& security);

    [[nodiscard]] QCoro::Task<void> loadSecuritySnapshot() override;
    [[nodiscard]] QString friendlySecurityError(const QString& errorText) const override;
    void filterCloseFriends(const std::function<bool(const CloseFriendInfo&)>& keep) override;

private:
    AppStateSecurity& m_security;
};

} // namespace vesk
