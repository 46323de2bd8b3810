#include "app/app_log.h"

namespace vesk {

Q_LOGGING_CATEGORY(lcApp, "vesk.app", QtInfoMsg)

} // namespace vesk
