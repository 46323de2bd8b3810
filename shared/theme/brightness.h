#pragma once

class QColor;

namespace vesk {

enum class Brightness { Light, Dark };

// Whether text on this colour should be dark or light, by the colour's
// relative luminance: (L + 0.05)² above 0.15 counts as light.
[[nodiscard]] Brightness estimateBrightness(const QColor& color);

} // namespace vesk
