#include "core/state/host/chat_access.h"

namespace vesk {

ChatAccess::~ChatAccess() = default;

} // namespace vesk
