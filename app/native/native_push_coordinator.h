#pragma once

#include <qcoro/qcorotask.h>

namespace vesk {

// Opening what a push notification started. The desktop gets no push
// messages, so nothing is ever pending here.
class NativePushCoordinator {
public:
    // No update notification opened the program: the root goes on with its
    // own mandatory-update check.
    [[nodiscard]] QCoro::Task<bool> consumeInitialAppUpdateOpen();
    [[nodiscard]] QCoro::Task<void> retryPendingOpen();
    [[nodiscard]] QCoro::Task<void> dispose();
};

} // namespace vesk
