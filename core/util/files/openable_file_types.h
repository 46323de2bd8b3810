#pragma once

#include "core/util/files/file_safety.h"

#include <QString>
#include <QStringView>

#include <optional>

// What the host and the application agree on for media saved to the
// device: the one folder it goes to, and the file types that may be opened
// with the system's default program (media and documents, never anything
// that runs code or points elsewhere).
namespace vesk {

// "Vesk" in downloads (both created when missing): ours, a folder and no
// link, its path canonical. Links in downloads itself are followed (a moved
// Downloads folder is the user's choice); the umask decides who may read
// it, as for any folder the user browses.
[[nodiscard]] std::optional<CheckedFolder> exportDirectory(const QString& downloads);

// True for an allowed final extension, lower case with its dot (".mp4").
[[nodiscard]] bool isOpenableExtension(QStringView lowerExtension);

// True for an inner extension (between two dots, lower case, no dot) that
// marks a program, script, shortcut or macro document: "exe", "lnk", …, and
// anything starting with "msh" or "ps2".
[[nodiscard]] bool isBlockedInnerExtension(QStringView lowerSegment);

} // namespace vesk
