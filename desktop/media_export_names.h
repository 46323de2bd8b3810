#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// The name rules of "tolvane/media_export": what a saved copy may be called
// and which files may be opened. Pure functions over UTF-16 text.
namespace vesk::media_export {

// Saved names hold at most this many UTF-16 units, of which at most
// kMaxExtensionUnits for the extension (dot included).
inline constexpr qsizetype kMaxNameUnits = 160;
inline constexpr qsizetype kMaxExtensionUnits = 20;
// Linux file systems hold 255 bytes per name; this leaves room for " (n)".
inline constexpr qsizetype kMaxNameBytes = 240;

// The last path component of a wished name ("\" and "/" both separate, a
// drive prefix goes), lone surrogates, control characters and <>:"/\|?*
// replaced by "_", trailing dots and spaces removed, "vesk-attachment" when
// nothing is left, "_" before a reserved device name, and cut to the limits
// without halving a surrogate pair.
[[nodiscard]] QString sanitizeExportName(const QString& name);

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM1–9 and LPT1–9 (also ¹²³),
// whatever the case and extension.
[[nodiscard]] bool isReservedDeviceName(QStringView name);

// The extension from the last dot; none when the only dot is the first
// character (".profile").
[[nodiscard]] qsizetype extensionStart(QStringView name);

// folder + "/" + name when nothing of that name exists there (exists is
// asked with a name), else "stem (n).ext" for the first free n from 2.
[[nodiscard]] QString uniqueExportPath(const QString& folder, const QString& name,
                                       const std::function<bool(const QString&)>& exists);

// A name that may be opened: an allowed final extension (media and
// documents), no blocked or empty inner extension, no ":", no control
// character, not ending in "." or " ".
[[nodiscard]] bool isOpenableFileName(QStringView name);

} // namespace vesk::media_export
