#include "core/crypto/chat_recovery_secret.h"

#include "core/crypto/chat_recovery_service.h"
#include "core/util/errors.h"

namespace vesk {

SecureBytes ChatRecoverySecret::bytes() const
{
    if (isDestroyed()) {
        throw StateError(QStringLiteral("recovery secret has been destroyed"));
    }
    return m_bytes.copy();
}

QString ChatRecoverySecret::formatted() const
{
    return ChatRecoveryService::formatSecret(m_bytes.view());
}

QString ChatRecoverySecret::toString() const
{
    return QStringLiteral("ChatRecoverySecret(**redacted**)");
}

} // namespace vesk
