#pragma once

#include <QSizeF>
#include <QStringView>
#include <QUrl>

class QPainter;

namespace vesk {

// The five scenes of built-in demo art, in the sprite sheet's panel order.
enum class DemoTheme { City = 0, Stage = 1, Mountains = 2, Kitchen = 3, Studio = 4 };
inline constexpr int kDemoPanelCount = 5;

// The first rule that matches the lower-cased reference: "city"; "stage" or
// "music"; "mountain", "north" or "snow"; "kitchen" or "home"; else studio.
[[nodiscard]] DemoTheme demoThemeOf(QStringView reference);
[[nodiscard]] constexpr int demoSpritePanel(DemoTheme theme) { return static_cast<int>(theme); }

// The packaged sprite sheet: five equal panels side by side.
[[nodiscard]] QUrl demoSpriteUrl();

// The theme's gradient and scene over the whole canvas, then a soft shade
// towards the bottom. Draws nothing on an empty canvas.
void paintDemoScene(QPainter& painter, QSizeF size, DemoTheme theme);

} // namespace vesk
