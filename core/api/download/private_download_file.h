#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace vesk {

class Clock;

// A new temporary download file that only this user can read: in a private
// per-user folder ($XDG_RUNTIME_DIR/vesk-downloads, else the application
// data folder's "downloads"), created exclusively with mode 0600 and never
// through a link, named "vesk-download-" + microseconds + ".bin".
struct PrivateDownloadFile {
    QString path;
    std::unique_ptr<QFile> file; // open for writing
};

// Throws StateError when neither folder is usable or no file can be made.
[[nodiscard]] PrivateDownloadFile createPrivateDownloadFile(const Clock& clock);

// The folder createPrivateDownloadFile() uses, made and checked (owned by
// this user, a real folder, 0700); throws StateError otherwise.
[[nodiscard]] QString privateDownloadFolder();

} // namespace vesk
