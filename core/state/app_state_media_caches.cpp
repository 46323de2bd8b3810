#include "core/state/app_state_media_caches.h"

namespace vesk {

AppStateMediaCaches::~AppStateMediaCaches() = default;

} // namespace vesk
