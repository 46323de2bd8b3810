#pragma once

#include <functional>

namespace vesk {

// Lets a route refuse a pop it did not ask for (back, barrier, Escape):
// while canPop answers false the pop does not happen and onPopBlocked runs.
struct PopGuard {
    std::function<bool()> canPop;
    std::function<void()> onPopBlocked;
};

} // namespace vesk
