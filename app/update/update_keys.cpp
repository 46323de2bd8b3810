#include "app/update/update_keys.h"

namespace vesk::update_keys {

QString key(const QString& part)
{
    return QStringLiteral("app-update-") + part;
}

} // namespace vesk::update_keys
