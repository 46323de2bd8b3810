#include "core/state/feeds/scoped_image_registry.h"

#include "core/state/feeds/scoped_post_image.h"

namespace vesk {

QString ScopedImageRegistry::nextId()
{
    const std::lock_guard lock(m_mutex);
    return QStringLiteral("s") + QString::number(m_next++);
}

void ScopedImageRegistry::publish(const std::shared_ptr<ScopedPostImage>& image)
{
    const std::lock_guard lock(m_mutex);
    m_images.insert(image->sourceId(), image);
}

void ScopedImageRegistry::withdraw(const QString& id)
{
    const std::lock_guard lock(m_mutex);
    m_images.remove(id);
}

std::shared_ptr<ScopedPostImage> ScopedImageRegistry::find(const QString& id) const
{
    const std::lock_guard lock(m_mutex);
    std::shared_ptr<ScopedPostImage> image = m_images.value(id).lock();
    return image && image->isLive() ? image : nullptr;
}

qsizetype ScopedImageRegistry::size() const
{
    const std::lock_guard lock(m_mutex);
    return m_images.size();
}

} // namespace vesk
