#include "engine/event_dispatch_errors.h"

#include <utility>

namespace vesk {
namespace {

// Set and used on the user-interface thread only, as events are dispatched there.
EventDispatchErrorHook& installedHook()
{
    static EventDispatchErrorHook hook;
    return hook;
}

} // namespace

void setEventDispatchErrorHook(EventDispatchErrorHook hook)
{
    installedHook() = std::move(hook);
}

bool reportEventDispatchError(std::exception_ptr error)
{
    // A copy: the hook may replace itself while it runs.
    const EventDispatchErrorHook hook = installedHook();
    return hook && hook(std::move(error));
}

} // namespace vesk
