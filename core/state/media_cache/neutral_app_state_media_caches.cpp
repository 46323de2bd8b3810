#include "core/state/media_cache/neutral_app_state_media_caches.h"

namespace vesk {

AppStateMediaCaches::~AppStateMediaCaches() = default;

QCoro::Task<void> NeutralAppStateMediaCaches::resetSession()
{
    co_return;
}

QCoro::Task<void> NeutralAppStateMediaCaches::clearPostImageAccount(QString)
{
    co_return;
}

} // namespace vesk
