#include "core/state/parts/app_state_security_access.h"

#include "core/state/security/app_state_security.h"
#include "core/state/security/friendly_security_error.h"

namespace vesk {

AppStateSecurityAccess::AppStateSecurityAccess(AppStateSecurity& security) : m_security(security) {}

QCoro::Task<void> AppStateSecurityAccess::loadSecuritySnapshot()
{
    return m_security.loadSecuritySnapshot();
}

QString AppStateSecurityAccess::friendlySecurityError(const QString& errorText) const
{
    return vesk::friendlySecurityError(errorText);
}

void AppStateSecurityAccess::filterCloseFriends(const std::function<bool(const CloseFriendInfo&)>& keep)
{
    m_security.closeFriends().filterCloseFriends(keep);
}

} // namespace vesk
