#pragma once

#include "core/state/feeds/scoped_image_lease.h"

#include <QList>

#include <functional>
#include <memory>

namespace vesk {

class TolvaneApi;

// A lease over the API client's scoped content media: one GET per image
// (conditional for a post's original image with a validator), the body
// read whole up to a size limit. 401 and 403 are the service refusing the
// account. Until the media pipeline's own lease exists this is the one the
// state uses; it has no download gate of its own.
class ApiScopedImageLease final : public ScopedImageLease {
public:
    ApiScopedImageLease(std::shared_ptr<TolvaneApi> api, std::function<bool()> isCurrent, qint64 maxBytes);

    [[nodiscard]] QCoro::Task<ScopedImageRepresentation> imageRepresentation(QUrl uri, std::function<bool()> isForeground,
                                                                           QString validator) override;
    void close() override;

private:
    // Shared with running requests, which may outlive the lease object.
    struct Shared {
        bool closed = false;
        // The cancel functions of the media opened through the lease.
        QList<std::function<void()>> cancels;
    };

    std::shared_ptr<TolvaneApi> m_api;
    std::function<bool()> m_isCurrent;
    qint64 m_maxBytes;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

class ApiScopedImageLeaseFactory final : public ScopedImageLeaseFactory {
public:
    ApiScopedImageLeaseFactory(std::shared_ptr<TolvaneApi> api, qint64 maxBytes);

    [[nodiscard]] std::shared_ptr<ScopedImageLease> openLease(std::function<bool()> isCurrent) override;

private:
    std::shared_ptr<TolvaneApi> m_api;
    qint64 m_maxBytes;
};

} // namespace vesk
