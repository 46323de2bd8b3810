#pragma once

#include "core/state/media_cache/media_cache_stats.h"

#include <qcoro/qcorotask.h>

namespace vesk {

// The process-wide public media disk cache (the media pipeline's).
class PublicMediaCache {
public:
    PublicMediaCache() = default;
    PublicMediaCache(const PublicMediaCache&) = delete;
    PublicMediaCache& operator=(const PublicMediaCache&) = delete;
    virtual ~PublicMediaCache();

    // Empties the folder and the decoded-image cache; fails with a file-system
    // error when files other than unfinished downloads stay in use.
    [[nodiscard]] virtual QCoro::Task<void> clear() = 0;
    [[nodiscard]] virtual QCoro::Task<AppMediaCacheStats> stats() = 0;
};

} // namespace vesk
