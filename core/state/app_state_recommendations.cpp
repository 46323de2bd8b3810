#include "core/state/app_state_recommendations.h"

namespace vesk {

AppStateRecommendations::~AppStateRecommendations() = default;

} // namespace vesk
