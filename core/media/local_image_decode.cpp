#include "core/media/local_image_decode.h"

#include "core/storage/storage_io_error.h"
#include "core/util/errors.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <exception>
#include <utility>
#include <cmath>

namespace vesk {

namespace {

constexpr qint64 kMaxLocalFileBytes = 1073741824;
constexpr qint64 kMaxInMemoryBytes = 67108864;

std::optional<EncodedImageInfo> infoFrom(QImageReader& reader, double scale)
{
    const QSize size = reader.size();
    if (size.width() > 0 && size.height() > 0) {
        return EncodedImageInfo{size, scale};
    }
    return std::nullopt;
}

} // namespace

std::optional<EncodedImageInfo> encodedImageInfoForFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QImageReader reader(&file);
    return infoFrom(reader, 1);
}

std::optional<EncodedImageInfo> encodedImageInfoForBytes(const QByteArray& bytes, double scale)
{
    if (!(scale > 0) || !std::isfinite(scale)) {
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QImageReader reader(&buffer);
    return infoFrom(reader, scale);
}

QSize boundedDecodeSize(QSize pixels, qint64 maxPixels, int maxEdge)
{
    const double width = pixels.width();
    const double height = pixels.height();
    const double scale = std::min({double(maxEdge) / std::max(width, height),
                                   std::sqrt(double(maxPixels) / (width * height)), 1.0});
    // A hair of slack so a product that is whole on paper (1920 / 100000 *
    // 100000) is not floored one pixel short.
    constexpr double kSlack = 1e-9;
    return {std::max(1, static_cast<int>(std::floor(width * scale + kSlack))),
            std::max(1, static_cast<int>(std::floor(height * scale + kSlack)))};
}

QImage decodeBoundedLocalImageNow(const QString& path, qint64 maxPixels, int maxEdge)
{
    const qint64 length = QFileInfo(path).size();
    if (length < 1 || length > kMaxLocalFileBytes) {
        throw FormatError(QStringLiteral("Недопустимый размер изображения"));
    }
    QFile file(path);
    QBuffer buffer;
    QIODevice* device = &file;
    if (!file.open(QIODevice::ReadOnly)) {
        if (length > kMaxInMemoryBytes) {
            throw FormatError(QStringLiteral("Не удалось открыть локальное изображение"));
        }
        QFile again(path);
        if (!again.open(QIODevice::ReadOnly)) {
            throw StorageIoError(again.errorString(), path);
        }
        buffer.setData(again.readAll());
        buffer.open(QIODevice::ReadOnly);
        device = &buffer;
    }
    QImageReader reader(device);
    const QSize size = reader.size();
    if (size.width() < 1 || size.height() < 1) {
        throw FormatError(QStringLiteral("Некорректное изображение"));
    }
    reader.setScaledSize(boundedDecodeSize(size, maxPixels, maxEdge));
    QImage image = reader.read();
    if (image.isNull()) {
        throw FormatError(reader.errorString());
    }
    return image;
}

QCoro::Task<QImage> decodeBoundedLocalImage(QString file, qint64 maxPixels, int maxEdge)
{
    // QFuture wraps foreign exceptions; the error travels beside the image.
    using Outcome = std::pair<QImage, std::exception_ptr>;
    QFuture<Outcome> decoding = QtConcurrent::run([file, maxPixels, maxEdge]() -> Outcome {
        try {
            return {decodeBoundedLocalImageNow(file, maxPixels, maxEdge), nullptr};
        } catch (...) {
            return {QImage(), std::current_exception()};
        }
    });
    Outcome outcome = co_await std::move(decoding);
    if (outcome.second) {
        std::rethrow_exception(outcome.second);
    }
    co_return std::move(outcome.first);
}

QImage decodeImageFileAt(const QString& path, QSize target)
{
    QImageReader reader(path);
    if (target.isValid()) {
        reader.setScaledSize(target);
    }
    return reader.read();
}

} // namespace vesk
