#include "core/state/app_account_boundary.h"

namespace vesk {

bool accountBoundaryHolds(const AppAccountBoundary& present, const AppAccountBoundary& captured)
{
    if (present.token != captured.token || present.authScheme != captured.authScheme
        || present.sessionId != captured.sessionId) {
        return false;
    }
    if (captured.userId.isEmpty() || captured.userId == u"0") {
        return true;
    }
    return present.userId == captured.userId;
}

} // namespace vesk
