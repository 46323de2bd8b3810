#pragma once

#include "core/state/media_cache/app_state_media_caches.h"

#include <memory>

namespace vesk {

class AsyncRuntime;
class MediaRuntime;

// The state's media-cache port over the pipeline's runtime: sign-out resets
// the public cache and clears the account's sealed images; the account
// parts read and write through the real caches.
class MediaRuntimeCaches final : public AppStateMediaCaches {
public:
    // `async` must outlive this object.
    MediaRuntimeCaches(std::shared_ptr<MediaRuntime> runtime, AsyncRuntime& async);
    ~MediaRuntimeCaches() override;

    [[nodiscard]] QCoro::Task<void> resetSession() override;
    [[nodiscard]] QCoro::Task<void> clearPostImageAccount(QString accountKey) override;
    [[nodiscard]] PublicMediaCache* publicMediaCache() override;
    [[nodiscard]] PostImageDisk* postImageDisk() override;
    [[nodiscard]] MediaRuntime* mediaRuntime() override { return m_runtime.get(); }

private:
    class PublicCache;
    class SealedDisk;

    std::shared_ptr<MediaRuntime> m_runtime;
    std::unique_ptr<PublicCache> m_publicCache;
    std::unique_ptr<SealedDisk> m_sealedDisk;
};

} // namespace vesk
