#include "engine/engine_log.h"

namespace vesk {

Q_LOGGING_CATEGORY(lcEngine, "vesk.engine", QtInfoMsg)

} // namespace vesk
