#include "core/state/feeds/scoped_post_image.h"

#include "core/state/feeds/feed_image_buffer.h"

namespace vesk {

ScopedPostImage::ScopedPostImage(std::shared_ptr<const FeedImageBuffer> bytes, QString sourceId)
    : m_bytes(std::move(bytes)), m_sourceId(std::move(sourceId))
{
}

bool ScopedPostImage::isLive() const
{
    const std::lock_guard lock(m_mutex);
    return m_live;
}

void ScopedPostImage::track(const QString& providerId)
{
    const std::lock_guard lock(m_mutex);
    if (m_live) {
        m_providers.insert(providerId);
    }
}

QSet<QString> ScopedPostImage::trackedProviders() const
{
    const std::lock_guard lock(m_mutex);
    return m_providers;
}

void ScopedPostImage::markPainted(const QString& providerId)
{
    const std::lock_guard lock(m_mutex);
    if (m_live) {
        m_paintedProvider = providerId;
    }
}

std::optional<QString> ScopedPostImage::paintedProvider() const
{
    const std::lock_guard lock(m_mutex);
    return m_paintedProvider;
}

QImage ScopedPostImage::decode(QSize requested) const
{
    // Held while decoding, so an eviction cannot wipe the bytes under it.
    const std::lock_guard lock(m_mutex);
    if (!m_live || !m_bytes) {
        return {};
    }
    QImage image = QImage::fromData(m_bytes->view());
    if (!image.isNull() && requested.isValid() && !requested.isEmpty()) {
        image = image.scaled(requested, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

void ScopedPostImage::evict()
{
    const std::lock_guard lock(m_mutex);
    m_live = false;
    m_paintedProvider.reset();
    m_providers.clear();
    m_bytes.reset();
}

} // namespace vesk
