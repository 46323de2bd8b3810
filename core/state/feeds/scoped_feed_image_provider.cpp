#include "core/state/feeds/scoped_feed_image_provider.h"

#include "core/state/feeds/scoped_image_registry.h"
#include "core/state/feeds/scoped_post_image.h"

namespace vesk {

ScopedFeedImageProvider::ScopedFeedImageProvider(std::shared_ptr<const ScopedImageRegistry> registry)
    : QQuickImageProvider(QQmlImageProviderBase::Image), m_registry(std::move(registry))
{
}

QImage ScopedFeedImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const std::shared_ptr<ScopedPostImage> image = m_registry->find(id);
    QImage decoded = image ? image->decode(requestedSize) : QImage();
    if (size) {
        *size = decoded.size();
    }
    return decoded;
}

QString ScopedFeedImageProvider::sourceUrl(const QString& id)
{
    return QStringLiteral("image://") + kProviderId.toString() + u'/' + id;
}

} // namespace vesk
