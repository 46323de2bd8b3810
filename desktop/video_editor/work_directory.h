#pragma once

#include "core/util/files/file_safety.h"

#include <QString>

#include <optional>

namespace vesk::video_editor {

// The source of a job, open for reading. The descriptor pins the inode:
// every reader of the job reads through it (pread), so what is decoded is
// the file that was checked, even when the name is renamed or replaced
// meanwhile. Linux has no share-deny, so a writer holding the file can
// still change its bytes.
struct VerifiedSource {
    FileDescriptor fd;
    // The final path of the open file (/proc/self/fd), links and ".."
    // resolved.
    QString path;
};

// Opens path for reading without following a link in its last component:
// it must be a regular file (never a directory, FIFO or device, which is
// never opened) on a local file system (NFS and CIFS/SMB mounts, the
// network drives here, are refused), and its final path must be a local
// absolute path. None on any failure.
[[nodiscard]] std::optional<VerifiedSource> openVerifiedSource(const QString& path);

// Makes "vesk-video-editor-{GUID}" (braced, upper case, mode 0700) directly
// in the private temporary root. It must not exist yet; its canonical form
// must be the candidate and its parent the canonical root, otherwise it is
// removed again. The empty path on any failure.
[[nodiscard]] QString createWorkDirectory();

// Deletes the files of a work directory and then the directory itself.
// Acts only on an absolute path whose last component starts with
// "vesk-video-editor-{", that is a directory and no link, and whose
// canonical form is the path. Subdirectories stay (and so does the
// directory then); every error is ignored.
void removeWorkDirectory(const QString& path);

} // namespace vesk::video_editor
