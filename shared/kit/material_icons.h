#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace vesk {

// One glyph of the bundled Material icon font, by its set name.
struct MaterialIcon {
    const char16_t* name;
    char32_t codePoint;
};

// Every glyph of the bundled font, sorted by name (generated at build time
// from the font package's code point list).
[[nodiscard]] std::span<const MaterialIcon> materialIconTable() noexcept;

// The name of our own share icon, drawn by the kit (the font has a share
// glyph of another shape).
inline constexpr QStringView kShareIconName = u"vesk_share";

// The font's code point of an icon name. The font holds one style only, so
// the "_rounded", "_outlined" and "_sharp" names fall back to the regular
// glyph of their base name. Nothing for an unknown name and for our own icons.
[[nodiscard]] std::optional<char32_t> materialIconCodePoint(QStringView name) noexcept;

// Whether the kit can draw the icon: a font glyph or one of our own.
[[nodiscard]] bool isKnownIcon(QStringView name) noexcept;

// The family name of the bundled font, registered with the font database on
// first use; empty when the font could not be loaded.
[[nodiscard]] QString materialIconFontFamily();

// The Russian accessibility label of an icon-only control: "Назад" for the
// back arrows and so on; "Действие" for any icon outside the table.
[[nodiscard]] QString iconSemanticLabel(QStringView icon);

} // namespace vesk
