#pragma once

#include <qcoro/qcorotask.h>

namespace vesk {

// A task that has already finished: what an operation answers when there is
// nothing to wait for, so callers can always await it.
[[nodiscard]] QCoro::Task<void> completedTask();

} // namespace vesk
