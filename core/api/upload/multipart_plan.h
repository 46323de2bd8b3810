#pragma once

#include "core/api/upload/multipart_types.h"

#include <QByteArray>

namespace vesk {

class RandomSource;

// One planned file part: its header, the file's bytes from start to end
// (exclusive) and its trailer.
struct MultipartFilePart {
    QString path;
    QByteArray header;
    QByteArray trailer;
    qint64 start = 0;
    qint64 end = 0;
};

// A multipart/form-data body laid out before anything is sent, with its
// exact length. Parts in order: text fields, whole files, file slices, the
// files of every list.
struct MultipartPlan {
    QString boundary;
    QList<QByteArray> textChunks;
    QList<MultipartFilePart> fileParts;
    // For each file part, the name of the file list it came from, or empty.
    QStringList partLists;
    QByteArray closing;
    qint64 total = 0;

    [[nodiscard]] QString contentType() const;
    [[nodiscard]] qint64 fileBytes() const;

    // Throws TolvaneApiException 0 "Upload file not found" for a missing file
    // and "upload_source_changed" for a slice outside its file.
    [[nodiscard]] static MultipartPlan build(QString boundary, const MultipartFields& fields,
                                             const MultipartFiles& files, const MultipartFileSlices& slices,
                                             const MultipartFileLists& lists);
};

// "----tolvane-" and 32 random hexadecimal digits, chosen again while a
// text field holds it (which only a field crafted from it could).
[[nodiscard]] QString multipartBoundary(RandomSource& random, const MultipartFields& fields);

} // namespace vesk
