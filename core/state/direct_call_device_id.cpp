#include "core/state/direct_call_device_id.h"

#include "core/util/text_checks.h"

#include <QRegularExpression>

namespace vesk {

bool isValidDirectCallDeviceId(QStringView id)
{
    static const QRegularExpression kAllowed = anchoredRegex(u"[A-Za-z0-9._:-]+");
    return id.size() >= 16 && id.size() <= 128 && fullMatch(kAllowed, id);
}

} // namespace vesk
