#include "core/state/feeds/feed_images.h"

#include "core/media/content_media_routes.h"
#include "core/state/feeds/scoped_post_image.h"
#include "core/state/host/state_host.h"
#include "core/util/errors.h"
#include "core/util/text_checks.h"

#include <QPointer>
#include <QRegularExpression>

namespace vesk {

namespace {

StateError accountChanged()
{
    return StateError(QStringLiteral("media_account_changed"));
}

} // namespace

FeedImages::FeedImages(StateHost& host, ContentMediaLeaseFactory& leases, PostImageDisk& disk,
                       std::shared_ptr<ScopedImageRegistry> registry, QObject* parent, qint64 budgetBytes)
    : QObject(parent)
    , m_host(host)
    , m_leases(leases)
    , m_disk(disk)
    , m_registry(std::move(registry))
    , m_budgetBytes(budgetBytes)
{
}

FeedImages::~FeedImages()
{
    clearFeedImages();
}

bool FeedImages::isScopedFeedImage(const QUrl& uri)
{
    static const QRegularExpression kFeedImagePath = anchoredRegex(
        u"/api/content-media/(?:posts/[^/]+/media/[^/]+/(?:image|poster)|stories/[^/]+/(?:image|poster)"
        u"|shorts/[^/]+/poster|profile-photos/[^/]+/[^/]+/image)/");
    return fullMatch(kFeedImagePath, uri.path(QUrl::FullyEncoded)) && isScopedContentMediaUri(uri);
}

std::shared_ptr<AccountFeedImages> FeedImages::currentFeedImages()
{
    if (m_host.isDisposed() || m_host.appLocked()) {
        throw accountChanged();
    }
    if (m_store && m_store->isCurrent()) {
        return m_store;
    }
    if (m_store) {
        m_store->clear();
    }
    m_store = std::make_shared<AccountFeedImages>(
        this, AccountFeedImages::Services{m_host, m_leases, m_disk, m_registry, m_budgetBytes, m_wipeObserver},
        m_host.captureAccountBoundary());
    return m_store;
}

std::shared_ptr<FeedImageLoad> FeedImages::holdingEntry(const AccountFeedImages& store, const QUrl& uri,
                                                       const FeedImageBytes& bytes)
{
    std::shared_ptr<FeedImageLoad> entry = store.entry(uri);
    return entry && bytes && entry->bytes == bytes ? entry : nullptr;
}

QCoro::Task<FeedImageBytes> FeedImages::loadForReader(QPointer<FeedImages> self,
                                                      std::shared_ptr<AccountFeedImages> store, QUrl uri,
                                                      FeedImageConsumer consumer)
{
    std::exception_ptr failure;
    FeedImageBytes bytes;
    try {
        QCoro::Task<FeedImageBytes> load = store->load(uri, consumer);
        bytes = co_await std::move(load);
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever cut the download short, a reader of a store that is gone
    // learns that the account changed.
    if (!self || !store->isCurrent()) {
        throw accountChanged();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return bytes;
}

QCoro::Task<void> FeedImages::prefetchScopedFeedImage(QUrl uri)
{
    const std::shared_ptr<AccountFeedImages> store = currentFeedImages();
    QCoro::Task<FeedImageBytes> load = store->load(uri, nullptr);
    co_await std::move(load);
}

QCoro::Task<QByteArray> FeedImages::readScopedFeedImage(QUrl uri, FeedImageConsumer consumer)
{
    QPointer<FeedImages> self(this);
    for (int attempt = 0; attempt < kMaxReadAttempts; ++attempt) {
        const std::shared_ptr<AccountFeedImages> store = currentFeedImages();
        QCoro::Task<FeedImageBytes> load = loadForReader(self, store, uri, consumer);
        const FeedImageBytes bytes = co_await std::move(load);
        if (holdingEntry(*store, uri, bytes)) {
            co_return bytes->copy();
        }
    }
    throw accountChanged();
}

QCoro::Task<std::shared_ptr<ScopedPostImage>> FeedImages::readScopedPostImage(QUrl uri, FeedImageConsumer consumer)
{
    QPointer<FeedImages> self(this);
    for (int attempt = 0; attempt < kMaxReadAttempts; ++attempt) {
        const std::shared_ptr<AccountFeedImages> store = currentFeedImages();
        QCoro::Task<FeedImageBytes> load = loadForReader(self, store, uri, consumer);
        const FeedImageBytes bytes = co_await std::move(load);
        if (const std::shared_ptr<FeedImageLoad> entry = holdingEntry(*store, uri, bytes)) {
            co_return store->displayImage(entry);
        }
    }
    throw accountChanged();
}

std::shared_ptr<ScopedPostImage> FeedImages::readyScopedPostImage(const QUrl& uri, FeedImageConsumer consumer)
{
    if (!m_store || !m_store->isCurrent()) {
        return nullptr;
    }
    const std::shared_ptr<FeedImageLoad> entry = m_store->entry(uri);
    if (!entry || entry->stale || entry->lease || !entry->bytes) {
        return nullptr;
    }
    // Registers the reader and marks the use; its wait is not needed.
    [[maybe_unused]] QCoro::Task<FeedImageBytes> use = m_store->load(uri, consumer);
    return m_store->displayImage(entry);
}

void FeedImages::releaseScopedFeedImages(FeedImageConsumer consumer)
{
    if (m_store) {
        m_store->release(consumer);
    }
}

void FeedImages::handleStateChange()
{
    if (m_store && !m_store->isCurrent()) {
        m_store->clear();
    }
}

void FeedImages::clearFeedImages()
{
    if (m_store) {
        m_store->clear();
    }
}

} // namespace vesk
