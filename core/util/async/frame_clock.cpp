#include "core/util/async/frame_clock.h"

namespace vesk {

FrameClock::~FrameClock() = default;

} // namespace vesk
