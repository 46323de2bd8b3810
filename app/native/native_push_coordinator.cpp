#include "native_push_coordinator.h"

namespace vesk {

QCoro::Task<bool> NativePushCoordinator::consumeInitialAppUpdateOpen()
{
    co_return false;
}

QCoro::Task<void> NativePushCoordinator::retryPendingOpen()
{
    co_return;
}

QCoro::Task<void> NativePushCoordinator::dispose()
{
    co_return;
}

} // namespace vesk
