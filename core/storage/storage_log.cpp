#include "core/storage/storage_log.h"

namespace vesk {

Q_LOGGING_CATEGORY(lcStorage, "vesk.storage", QtInfoMsg)

} // namespace vesk
