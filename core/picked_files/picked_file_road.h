#pragma once

#include "core/picked_files/picked_file.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

class Clock;

// Where own temporary copies go and which clock names them. Defaults: the
// private temporary root and the system clock.
struct PickedFileSettings {
    QString temporaryFolder;
    const Clock* clock = nullptr;
};

// A file the user picked becomes a local path the program controls: the
// file itself when it may be used in place, else an own copy named
// "tolvane-" + microseconds since the epoch + extension. Copies go into the
// private temporary folder (never the shared /tmp), are created only when
// new and never through a link (mode 0600; a taken name moves on to the next
// microsecond), and only files of that shape directly in that folder are
// ever removed. File work runs on a worker.
//
// Throws StateError when the copy or the save fails (nothing is deleted).
[[nodiscard]] QCoro::Task<QString> materializePickedFile(PickedFile file, QString fallbackExtension,
                                                         bool copyExisting = false,
                                                         PickedFileSettings settings = {});
// Every file copied, one after another, paths in the same order; on a
// failure the copies made so far are removed before the error goes on.
[[nodiscard]] QCoro::Task<QStringList> materializePickedFiles(QList<PickedFile> files, QString fallbackExtension,
                                                              PickedFileSettings settings = {});
// Deletes the paths that are own temporary copies; skips the rest and every
// path it cannot delete. Never fails.
void removeMaterializedPickedFiles(const QStringList& paths, const PickedFileSettings& settings = {});

// None when the file may be uploaded as a clip video, else the Russian
// reason. Reads the length only.
[[nodiscard]] std::optional<QString> validateShortVideoFile(const QString& path);

// The steps, for tests and for callers that check a name first.
// The fallback with its dot when the name's last extension is not 2 to 8
// lower-case Latin letters or digits (after lower-casing).
[[nodiscard]] QString pickedExtension(const QString& name, const QString& fallbackExtension);
[[nodiscard]] bool pathHasUsableExtension(const QString& path);
// "tolvane-" + the microseconds + extension.
[[nodiscard]] QString temporaryPickedFileName(qint64 micros, const QString& extension);
// An own copy's shape, directly in the temporary folder; false when the
// folder cannot be resolved.
[[nodiscard]] bool isTolvaneTemporaryPath(const QString& path, const PickedFileSettings& settings = {});

} // namespace vesk
