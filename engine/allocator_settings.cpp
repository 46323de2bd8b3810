#include "engine/allocator_settings.h"

#include <malloc.h>

namespace vesk {

namespace {

constexpr int kTrimThresholdBytes = 16 << 20;
constexpr int kMmapThresholdBytes = 1 << 20;

} // namespace

void applyAllocatorSettings()
{
    // With glibc's defaults each 256 KiB socket buffer of relayed media grows the heap, trims it and faults it back in.
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
    mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
}

} // namespace vesk
