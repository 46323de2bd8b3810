#include "core/state/media_cache/neutral_public_media_cache.h"

namespace vesk {

QCoro::Task<void> NeutralPublicMediaCache::clear()
{
    co_return;
}

QCoro::Task<AppMediaCacheStats> NeutralPublicMediaCache::stats()
{
    co_return AppMediaCacheStats();
}

} // namespace vesk
