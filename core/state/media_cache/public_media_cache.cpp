#include "core/state/media_cache/public_media_cache.h"

namespace vesk {

PublicMediaCache::~PublicMediaCache() = default;

} // namespace vesk
