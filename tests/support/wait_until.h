#pragma once

#include <chrono>
#include <functional>

namespace vesk::test {

inline constexpr std::chrono::milliseconds kDefaultWait{10000};

// Runs the event loop until the condition holds or the time is up; returns
// the condition's last value.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kDefaultWait);

} // namespace vesk::test
