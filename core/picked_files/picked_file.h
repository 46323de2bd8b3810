#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

// What every picker hands a form and the form keeps until upload: a local
// path (or, where a platform hands one over, a URI text) and its MIME type.
// On this desktop pickers hand plain paths, so saving copies the file there.
struct PickedFile {
    QString path;
    std::optional<QString> mimeType;

    // The last segment of the path after the last "/" or "\".
    [[nodiscard]] QString name() const;
    // The size in bytes of the file behind the handle; throws StateError
    // when there is none.
    [[nodiscard]] QCoro::Task<qint64> length() const;

    bool operator==(const PickedFile&) const = default;
};

// The answer of the system file dialog: a trimmed, non-empty path, the name
// ("material" when the dialog gave none) and the size in bytes.
struct PlatformPickedFile {
    QString path;
    QString name;
    qint64 size = 0;

    [[nodiscard]] PickedFile toPickedFile() const { return PickedFile{path, std::nullopt}; }
};

} // namespace vesk
