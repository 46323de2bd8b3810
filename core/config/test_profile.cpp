#include "core/config/build_settings.h"

namespace vesk::config {

const BuildSettings& activeBuildSettings()
{
    static const BuildSettings settings = testBuildSettings();
    return settings;
}

} // namespace vesk::config
