#pragma once

#include "shared/theme/brightness.h"

namespace vesk {

// The desktop's light or dark preference as far as Qt knows it: the
// lightness of the application palette's window colour.
[[nodiscard]] Brightness paletteBrightness();

} // namespace vesk
