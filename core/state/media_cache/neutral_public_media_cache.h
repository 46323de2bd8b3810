#pragma once

#include "core/state/media_cache/public_media_cache.h"

namespace vesk {

// Until the media pipeline's cache exists: nothing cached, nothing to clear.
class NeutralPublicMediaCache : public PublicMediaCache {
public:
    [[nodiscard]] QCoro::Task<void> clear() override;
    [[nodiscard]] QCoro::Task<AppMediaCacheStats> stats() override;
};

} // namespace vesk
