#include "core/crypto/chat_e2ee_v4_exception.h"

namespace vesk {

ChatE2EEV4Exception::ChatE2EEV4Exception(QString code) : VeskError(std::move(code)) {}

QString ChatE2EEV4Exception::toString() const
{
    return QStringLiteral("ChatE2EEV4Exception: ") + code();
}

} // namespace vesk
