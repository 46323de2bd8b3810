#pragma once

#include "core/state/app_state_recommendations.h"

namespace vesk {

// The recommendation client until it is built: queues nothing.
class NeutralAppStateRecommendations final : public AppStateRecommendations {
public:
    void discardPending() override;
    void dispose() override;
};

} // namespace vesk
