#include "core/state/app_state_facet.h"

namespace vesk {

AppStateFacet::~AppStateFacet() = default;

} // namespace vesk
