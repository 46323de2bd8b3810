#include "core/state/media_cache/media_runtime_caches.h"

#include "core/media/cache/media_runtime.h"
#include "core/media/post_image_disk_cache.h"
#include "core/state/feeds/post_image_disk.h"
#include "core/state/media_cache/public_media_cache.h"
#include "core/util/async/spawn.h"

namespace vesk {

namespace {

QString uriText(const QUrl& uri)
{
    return uri.toString(QUrl::FullyEncoded);
}

} // namespace

class MediaRuntimeCaches::PublicCache final : public PublicMediaCache {
public:
    explicit PublicCache(AppMediaCache& cache) : m_cache(cache) {}
    [[nodiscard]] QCoro::Task<void> clear() override { return m_cache.clear(); }
    [[nodiscard]] QCoro::Task<AppMediaCacheStats> stats() override { return m_cache.stats(); }

private:
    AppMediaCache& m_cache;
};

class MediaRuntimeCaches::SealedDisk final : public PostImageDisk {
public:
    SealedDisk(PostImageDiskCache& cache, AsyncRuntime& async) : m_cache(cache), m_async(async) {}

    [[nodiscard]] std::optional<QString> validator(const QString& accountKey, const QUrl& uri) const override
    {
        return m_cache.validator(accountKey, uriText(uri));
    }
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> readValidated(QString accountKey, QUrl uri, QString validator,
                                                                       std::function<bool()> isCurrent) override
    {
        return m_cache.readValidated(std::move(accountKey), uriText(uri), std::move(validator), std::move(isCurrent));
    }
    void write(const QString& accountKey, const QUrl& uri, const QString& validator, QByteArray bytes,
               std::function<bool()> isCurrent) override
    {
        spawn(m_async, m_cache.write(accountKey, uriText(uri), validator, std::move(bytes), std::move(isCurrent)));
    }
    [[nodiscard]] QCoro::Task<void> remove(QString accountKey, QUrl uri) override
    {
        return m_cache.remove(std::move(accountKey), uriText(uri));
    }
    [[nodiscard]] QCoro::Task<void> clearAccount(QString accountKey) override
    {
        return m_cache.clearAccount(std::move(accountKey));
    }

private:
    PostImageDiskCache& m_cache;
    AsyncRuntime& m_async;
};

MediaRuntimeCaches::MediaRuntimeCaches(std::shared_ptr<MediaRuntime> runtime, AsyncRuntime& async)
    : m_runtime(std::move(runtime))
    , m_publicCache(std::make_unique<PublicCache>(m_runtime->mediaCache()))
    , m_sealedDisk(std::make_unique<SealedDisk>(m_runtime->postImageDisk(), async))
{
}

MediaRuntimeCaches::~MediaRuntimeCaches() = default;

QCoro::Task<void> MediaRuntimeCaches::resetSession()
{
    return m_runtime->mediaCache().resetSession();
}

QCoro::Task<void> MediaRuntimeCaches::clearPostImageAccount(QString accountKey)
{
    return m_runtime->postImageDisk().clearAccount(std::move(accountKey));
}

PublicMediaCache* MediaRuntimeCaches::publicMediaCache()
{
    return m_publicCache.get();
}

PostImageDisk* MediaRuntimeCaches::postImageDisk()
{
    return m_sealedDisk.get();
}

} // namespace vesk
