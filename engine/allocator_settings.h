#pragma once

#include "engine/vesk_engine_export.h"

namespace vesk {

// Sets glibc's heap trimming and mmap thresholds for the whole process; call
// it first thing in main(), before any thread starts.
VESK_ENGINE_EXPORT void applyAllocatorSettings();

} // namespace vesk
