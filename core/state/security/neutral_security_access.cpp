#include "core/state/security/neutral_security_access.h"

#include "core/api/user_facing_error.h"
#include "core/util/list_filter.h"

namespace vesk {

QCoro::Task<void> NeutralSecurityAccess::loadSecuritySnapshot()
{
    co_return;
}

QString NeutralSecurityAccess::friendlySecurityError(const QString& errorText) const
{
    return userFacingErrorText(errorText);
}

void NeutralSecurityAccess::filterCloseFriends(const std::function<bool(const CloseFriendInfo&)>& keep)
{
    closeFriends = keptItems(closeFriends, keep);
}

} // namespace vesk
