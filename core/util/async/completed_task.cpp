#include "core/util/async/completed_task.h"

namespace vesk {

QCoro::Task<void> completedTask()
{
    co_return;
}

} // namespace vesk
