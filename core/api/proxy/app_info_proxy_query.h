#pragma once

#include "core/api/proxy/windows_system_proxy.h"

namespace vesk {

class BinaryMessenger;

// "getSystemProxy" on the desktop program's "tolvane/app_info" channel,
// without arguments. The messenger must outlive every call.
[[nodiscard]] SystemProxyQuery appInfoSystemProxyQuery(BinaryMessenger* messenger);

} // namespace vesk
