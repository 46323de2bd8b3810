#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QImage;

namespace vesk {

// The pixel size of an encoded image and its pixel ratio, read from the
// header alone: no pixel is decoded.
struct EncodedImageInfo {
    QSize pixelSize;
    double scale = 1;

    [[nodiscard]] QSizeF logicalSize() const { return QSizeF(pixelSize) / scale; }
    friend bool operator==(const EncodedImageInfo&, const EncodedImageInfo&) = default;
};

// None for a missing, unreadable or garbage file, or a header without a
// positive size.
[[nodiscard]] std::optional<EncodedImageInfo> encodedImageInfoForFile(const QString& path);
[[nodiscard]] std::optional<EncodedImageInfo> encodedImageInfoForBytes(const QByteArray& bytes, double scale = 1);

// The size a picture of `pixels` is decoded at so that it keeps within
// `maxPixels` and `maxEdge`; never larger than the picture, never below 1.
[[nodiscard]] QSize boundedDecodeSize(QSize pixels, qint64 maxPixels, int maxEdge);

// Decodes a picked file no larger than the bounds, streaming from the file
// (a file that cannot be streamed and is at most 64 MiB is read whole).
// Fails with FormatError "Недопустимый размер изображения" (empty, or above
// 1 GiB), "Не удалось открыть локальное изображение", "Некорректное
// изображение" (no usable size in the header), or the decoder's own text.
// Runs on a worker.
[[nodiscard]] QCoro::Task<QImage> decodeBoundedLocalImage(QString file, qint64 maxPixels, int maxEdge);
// The same work on the calling thread.
[[nodiscard]] QImage decodeBoundedLocalImageNow(const QString& file, qint64 maxPixels, int maxEdge);

// The file's first frame decoded straight at `target` (the decoder scales
// while it reads, where the format allows); a null image on failure.
[[nodiscard]] QImage decodeImageFileAt(const QString& path, QSize target);

} // namespace vesk
