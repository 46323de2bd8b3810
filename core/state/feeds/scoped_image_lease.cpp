#include "core/state/feeds/scoped_image_lease.h"

namespace vesk {

ScopedImageLease::~ScopedImageLease() = default;
ScopedImageLeaseFactory::~ScopedImageLeaseFactory() = default;

} // namespace vesk
