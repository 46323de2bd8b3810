#pragma once

#include "core/picked_files/picked_file.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

// The system file-open dialog with one filter group: the chosen path, or
// none when the user cancelled.
class FileOpenDialog {
public:
    FileOpenDialog() = default;
    FileOpenDialog(const FileOpenDialog&) = delete;
    FileOpenDialog& operator=(const FileOpenDialog&) = delete;
    virtual ~FileOpenDialog();

    // No extensions: every file is offered.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> open(QString label, QStringList extensions) = 0;
};

// Picking one file in the system dialog: a filter group chosen by MIME type
// and a size cap. A file over the cap fails with the platform error
// "file_too_large" (details {"maxBytes", "size"}); a cancelled dialog or an
// empty path is none, not a failure. The dialog must outlive each pick.
class TolvanePlatformFilePicker {
public:
    static constexpr qint64 kMaxBytes = 1073741824;

    explicit TolvanePlatformFilePicker(FileOpenDialog& dialog) : m_dialog(dialog) {}

    [[nodiscard]] QCoro::Task<std::optional<PlatformPickedFile>> pick(qint64 maxBytes,
                                                                      QString mimeType = QStringLiteral("*/*"));

    [[nodiscard]] static QString labelForMime(const QString& mimeType);
    [[nodiscard]] static QStringList extensionsForMime(const QString& mimeType);
    // The caller's cap between 1 byte and 1 GiB; 0 or less is 1 GiB.
    [[nodiscard]] static qint64 capFor(qint64 maxBytes);

private:
    FileOpenDialog& m_dialog;
};

} // namespace vesk
