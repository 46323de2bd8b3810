#include "core/state/neutral_app_state_recommendations.h"

namespace vesk {

void NeutralAppStateRecommendations::discardPending() {}

void NeutralAppStateRecommendations::dispose() {}

} // namespace vesk
