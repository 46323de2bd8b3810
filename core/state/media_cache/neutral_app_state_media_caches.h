#pragma once

#include "core/state/media_cache/app_state_media_caches.h"

namespace vesk {

// The media caches until they are built: nothing to reset or clear.
class NeutralAppStateMediaCaches final : public AppStateMediaCaches {
public:
    [[nodiscard]] QCoro::Task<void> resetSession() override;
    [[nodiscard]] QCoro::Task<void> clearPostImageAccount(QString accountKey) override;
};

} // namespace vesk
