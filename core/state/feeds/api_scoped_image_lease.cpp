#include "core/state/feeds/api_scoped_image_lease.h"

#include "core/api/media/content_media_response.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/state/feeds/feed_image_buffer.h"
#include "core/state/feeds/scoped_media_access_denied.h"
#include "core/util/errors.h"

namespace vesk {

namespace {

StateError accountChanged()
{
    return StateError(QStringLiteral("media_account_changed"));
}

} // namespace

ApiScopedImageLease::ApiScopedImageLease(std::shared_ptr<TolvaneApi> api, std::function<bool()> isCurrent,
                                         qint64 maxBytes)
    : m_api(std::move(api)), m_isCurrent(std::move(isCurrent)), m_maxBytes(maxBytes)
{
}

void ApiScopedImageLease::close()
{
    if (m_shared->closed) {
        return;
    }
    m_shared->closed = true;
    const QList<std::function<void()>> cancels = std::exchange(m_shared->cancels, {});
    for (const std::function<void()>& cancel : cancels) {
        cancel();
    }
}

QCoro::Task<ScopedImageRepresentation> ApiScopedImageLease::imageRepresentation(QUrl uri,
                                                                               std::function<bool()> isForeground,
                                                                               QString validator)
{
    Q_UNUSED(isForeground);
    // Held by value: the lease may be closed and dropped while this runs.
    const std::shared_ptr<Shared> shared = m_shared;
    const std::function<bool()> isCurrent = m_isCurrent;
    const qint64 maxBytes = m_maxBytes;
    const std::shared_ptr<TolvaneApi> api = m_api;
    const auto usable = [shared, isCurrent] { return !shared->closed && isCurrent && isCurrent(); };
    if (!usable()) {
        throw accountChanged();
    }
    const TolvaneApi::MediaCancelRegistration registerCancel = [shared](std::function<void()> cancel) {
        if (shared->closed) {
            cancel();
        } else {
            shared->cancels.append(std::move(cancel));
        }
    };
    ContentMediaResponse response;
    try {
        QCoro::Task<ContentMediaResponse> opening =
            api->openContentMedia(uri, isCurrent, QStringLiteral("GET"), registerCancel, std::nullopt, validator);
        response = co_await std::move(opening);
    } catch (...) {
        if (!usable()) {
            throw accountChanged();
        }
        throw;
    }
    const auto finish = [&response] {
        if (response.cancel) {
            response.cancel();
        }
    };
    if (!usable()) {
        finish();
        throw accountChanged();
    }
    if (response.statusCode == 304) {
        finish();
        co_return ScopedImageRepresentation{std::nullopt, response.etag ? response.etag : std::optional(validator)};
    }
    if (response.statusCode == 401 || response.statusCode == 403) {
        finish();
        throw ScopedMediaAccessDenied(QStringLiteral("scoped_media_denied"));
    }
    if (response.statusCode != 200 || !response.body) {
        const int status = response.statusCode;
        finish();
        throw TolvaneApiException(status, QStringLiteral("scoped_media_unavailable"));
    }
    QByteArray bytes;
    std::exception_ptr failure;
    try {
        while (true) {
            QCoro::Task<std::optional<QByteArray>> reading = response.body->next();
            std::optional<QByteArray> chunk = co_await std::move(reading);
            if (!chunk) {
                break;
            }
            if (bytes.size() + chunk->size() > maxBytes) {
                FeedImageBuffer::wipeBytes(*chunk);
                throw StateError(QStringLiteral("feed_image_over_budget"));
            }
            bytes.append(*chunk);
            FeedImageBuffer::wipeBytes(*chunk);
        }
        if (!usable()) {
            throw accountChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    finish();
    if (failure) {
        FeedImageBuffer::wipeBytes(bytes);
        if (!usable()) {
            throw accountChanged();
        }
        std::rethrow_exception(failure);
    }
    co_return ScopedImageRepresentation{std::move(bytes), response.etag};
}

ApiScopedImageLeaseFactory::ApiScopedImageLeaseFactory(std::shared_ptr<TolvaneApi> api, qint64 maxBytes)
    : m_api(std::move(api)), m_maxBytes(maxBytes)
{
}

std::shared_ptr<ScopedImageLease> ApiScopedImageLeaseFactory::openLease(std::function<bool()> isCurrent)
{
    return std::make_shared<ApiScopedImageLease>(m_api, std::move(isCurrent), m_maxBytes);
}

} // namespace vesk
