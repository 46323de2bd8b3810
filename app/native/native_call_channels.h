#pragma once

#include <QLatin1StringView>

// The mobile channels of the call integration; the desktop program serves
// none of them.
namespace vesk::native_channels {

inline constexpr QLatin1StringView kCalls{"tolvane/calls"};
inline constexpr QLatin1StringView kCallBootstrap{"tolvane/call_bootstrap"};
inline constexpr QLatin1StringView kAppLinks{"tolvane/app_links"};

} // namespace vesk::native_channels
