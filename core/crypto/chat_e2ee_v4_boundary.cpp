#include "core/crypto/chat_e2ee_v4_boundary.h"

#include "core/crypto/chat_e2ee_v4_exception.h"

namespace vesk {

bool ChatE2EEV4Boundary::holds() const
{
    return userId > 0 && !sessionId.trimmed().isEmpty() && isCurrent && isCurrent();
}

void ChatE2EEV4Boundary::check() const
{
    if (!holds()) {
        throw ChatE2EEV4Exception(QStringLiteral("stale_auth_context"));
    }
}

} // namespace vesk
