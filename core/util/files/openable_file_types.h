#pragma once

#include <QStringView>

// The file types that the host and the application agree may be opened with
// the system's default program: media and documents, never anything that
// runs code or points elsewhere.
namespace vesk {

// True for an allowed final extension, lower case with its dot (".mp4").
[[nodiscard]] bool isOpenableExtension(QStringView lowerExtension);

// True for an inner extension (between two dots, lower case, no dot) that
// marks a program, script, shortcut or macro document: "exe", "lnk", …, and
// anything starting with "msh" or "ps2".
[[nodiscard]] bool isBlockedInnerExtension(QStringView lowerSegment);

} // namespace vesk
