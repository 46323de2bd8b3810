#pragma once

#include "engine/vesk_engine_export.h"

#include <exception>
#include <functional>

namespace vesk {

// An exception thrown out of an event handler is caught where vesk's
// application object dispatches the event, and handed to this hook, which
// app installs with its error hooks. True: the error was taken care of and
// the event counts as not handled; false leaves it to propagate.
using EventDispatchErrorHook = std::function<bool(std::exception_ptr)>;

// One hook for the process; an empty one removes it.
VESK_ENGINE_EXPORT void setEventDispatchErrorHook(EventDispatchErrorHook hook);
// False when no hook is installed or the hook did not take the error.
[[nodiscard]] VESK_ENGINE_EXPORT bool reportEventDispatchError(std::exception_ptr error);

} // namespace vesk
