#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace vesk {

// Text fields of a multipart body, in body order (name, value).
using MultipartFields = QList<QPair<QString, QString>>;
// Whole files by form field name (name, path), in body order.
using MultipartFiles = QList<QPair<QString, QString>>;

struct MultipartFileSlice {
    qint64 length = 0;
    QString path;
    qint64 start = 0;
};
// Byte ranges of files by form field name.
using MultipartFileSlices = QList<QPair<QString, MultipartFileSlice>>;
// Several files under one form field name, each its own part.
using MultipartFileLists = QList<QPair<QString, QStringList>>;

// Bytes of the body sent so far and the body's total.
using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

} // namespace vesk
