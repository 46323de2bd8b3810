#pragma once

#include <QString>
#include <QStringView>

namespace vesk::video_editor {

// The longest local path the editor takes, in UTF-8 bytes (PATH_MAX less
// its terminating NUL).
inline constexpr qsizetype kMaxLocalPathBytes = 4095;

// A local absolute path as the editor takes it from a caller: starts with
// "/", 1 to 4095 bytes of UTF-8, no NUL.
[[nodiscard]] bool isLocalAbsolutePath(QStringView path);

// Two paths name the same place when their components, split at "/" with
// runs of separators counted as one, are equal (case-sensitive; "\" is an
// ordinary character). Nothing is resolved.
[[nodiscard]] bool samePath(QStringView a, QStringView b);

// The path without its last component, by the same splitting; "/" for a
// top-level entry, empty when there is no component.
[[nodiscard]] QString parentPath(QStringView path);

// The last component, by the same splitting.
[[nodiscard]] QStringView lastComponent(QStringView path);

} // namespace vesk::video_editor
