#pragma once

#include <QString>
#include <QStringList>

namespace vesk {

// The name a saved picture gets: the reference's last non-empty path
// segment, percent-decoded and trimmed; "vesk-media-<ms>.jpg" when that is
// empty or has no ".".
[[nodiscard]] QString galleryImageFileName(const QString& reference, qint64 nowMs);

// The type by the name's lower-cased extension; "image/jpeg" by default.
[[nodiscard]] QString galleryImageMimeType(const QString& fileName);

// A local file may be saved only from the program's own media folders:
// references come from the service, and a post pointing at any file of the
// user must not have it copied into Downloads. The path is resolved (links
// followed) before the check; a missing file is refused.
[[nodiscard]] bool galleryLocalFileAllowed(const QString& path, const QStringList& ownRoots);

} // namespace vesk
