#include "core/media/scoped_media_access_denied.h"

namespace vesk {

QString ScopedMediaAccessDenied::toString() const
{
    return QStringLiteral("ScopedMediaAccessDenied: ") + message();
}

} // namespace vesk
