#include "core/state/neutral_app_state_media_caches.h"

namespace vesk {

QCoro::Task<void> NeutralAppStateMediaCaches::resetSession()
{
    co_return;
}

QCoro::Task<void> NeutralAppStateMediaCaches::clearPostImageAccount(QString)
{
    co_return;
}

} // namespace vesk
