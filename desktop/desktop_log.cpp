#include "desktop/desktop_log.h"

namespace vesk {

Q_LOGGING_CATEGORY(lcDesktop, "vesk.desktop", QtInfoMsg)

} // namespace vesk
