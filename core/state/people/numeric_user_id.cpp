#include "core/state/people/numeric_user_id.h"

namespace vesk {

std::optional<qint64> numericUserId(const QString& id)
{
    bool ok = false;
    const qint64 value = id.trimmed().toLongLong(&ok);
    if (!ok || value < 1) {
        return std::nullopt;
    }
    return value;
}

} // namespace vesk
