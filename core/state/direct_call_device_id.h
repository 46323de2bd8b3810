#pragma once

#include <QStringView>

namespace vesk {

// 16 to 128 characters of A-Z, a-z, 0-9, ".", "_", ":" and "-".
[[nodiscard]] bool isValidDirectCallDeviceId(QStringView id);

} // namespace vesk
