#include "shared/image/feed_image_decode.h"

#include "shared/image/app_image_provider.h"

#include <QImageReader>
#include <QPointer>

namespace vesk {

namespace {

QCoro::Task<void> decodeAtBudget(QPointer<QObject> provider, AppImageProvider* target, QSizeF box, ImageFit fit,
                                 double devicePixelRatio, QString source, QString file)
{
    // Header only: no pixels are decoded to learn the size.
    const QSize pixelSize = QImageReader(file).size();
    if (!provider || !pixelSize.isValid()) {
        co_return;
    }
    QCoro::Task<bool> warming =
        target->warmUp(std::move(source), std::move(file), feedImageDecodeSize(pixelSize, box, fit, devicePixelRatio));
    co_await std::move(warming);
}

} // namespace

QSize feedImageDecodeSize(QSize pixelSize, QSizeF box, ImageFit fit, double devicePixelRatio)
{
    const std::optional<ImageDecodeBudget> budget =
        imageDecodeBudget(ImageBoxConstraints::tight(box.width(), box.height()), fit, std::nullopt, QSizeF(pixelSize),
                          std::nullopt, devicePixelRatio, 1.0);
    return budget ? QSize(budget->decodeWidth, budget->decodeHeight) : QSize();
}

FeedImageDecodeContext appImageDecodeContext(QObject* owner, AppImageProvider& provider, QSizeF box, ImageFit fit,
                                             double devicePixelRatio)
{
    FeedImageDecodeContext context;
    context.owner = owner;
    QPointer<QObject> guard(&provider);
    AppImageProvider* target = &provider;
    context.decode = [guard, target, box, fit, devicePixelRatio](QString source, QString file) {
        return decodeAtBudget(guard, target, box, fit, devicePixelRatio, std::move(source), std::move(file));
    };
    return context;
}

} // namespace vesk
