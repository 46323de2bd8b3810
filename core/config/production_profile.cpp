#include "core/config/build_settings.h"

namespace vesk::config {

// Weak so that the test profile's object library, when an executable links
// it, takes the place of this definition.
__attribute__((weak)) const BuildSettings& activeBuildSettings()
{
    static const BuildSettings settings = productionBuildSettings();
    return settings;
}

} // namespace vesk::config
