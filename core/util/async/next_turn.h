#pragma once

#include <functional>

class QObject;

namespace vesk {

// Runs `callback` on a later turn of the event loop of `context`'s thread,
// after the work already queued there, unless `context` has been destroyed
// by then. Throws ArgumentError for a null context.
void postNextTurn(QObject* context, std::function<void()> callback);

} // namespace vesk
