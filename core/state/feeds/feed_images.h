#pragma once

#include "core/state/feeds/account_feed_images.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>

namespace vesk {

class ContentMediaLeaseFactory;
class PostImageDisk;
class ScopedImageRegistry;
class ScopedPostImage;
class StateHost;

// The per-account store of scoped feed images as the state offers it: the
// account media leases read bytes through it, the feed warm-up prefetches,
// and image views get displayable images that the image provider serves.
// The store is made by the first read after a change of account and cleared
// when a state notification finds the account changed or the app locked.
class FeedImages : public QObject {
public:
    static constexpr qint64 kBudgetBytes = 67'108'864;
    // A read whose entry was replaced meanwhile starts again at most this
    // often, then fails as an account change would.
    static constexpr int kMaxReadAttempts = 4;

    FeedImages(StateHost& host, ContentMediaLeaseFactory& leases, PostImageDisk& disk,
               std::shared_ptr<ScopedImageRegistry> registry, QObject* parent = nullptr,
               qint64 budgetBytes = kBudgetBytes);
    ~FeedImages() override;

    // A post, story, clip-poster or profile-photo image path of the API's
    // content media that is scoped content media.
    [[nodiscard]] static bool isScopedFeedImage(const QUrl& uri);

    [[nodiscard]] QCoro::Task<void> prefetchScopedFeedImage(QUrl uri);
    // A copy of the bytes that the caller owns.
    [[nodiscard]] QCoro::Task<QByteArray> readScopedFeedImage(QUrl uri, FeedImageConsumer consumer);
    [[nodiscard]] QCoro::Task<std::shared_ptr<ScopedPostImage>> readScopedPostImage(QUrl uri,
                                                                                   FeedImageConsumer consumer);
    // At once: the displayable image when loaded, fresh and idle, else none.
    [[nodiscard]] std::shared_ptr<ScopedPostImage> readyScopedPostImage(const QUrl& uri, FeedImageConsumer consumer);
    void releaseScopedFeedImages(FeedImageConsumer consumer);

    // Called on every change notification of the state.
    void handleStateChange();
    // The manual media-cache clear and disposal.
    void clearFeedImages();

    [[nodiscard]] const std::shared_ptr<AccountFeedImages>& store() const noexcept { return m_store; }
    // Sees every wiped buffer (tests).
    void setWipeObserver(FeedImageBuffer::WipeObserver observer) { m_wipeObserver = std::move(observer); }

private:
    [[nodiscard]] std::shared_ptr<AccountFeedImages> currentFeedImages();
    // The store's load for a reader; fails with "media_account_changed"
    // once the store is no longer current, however the load ended.
    [[nodiscard]] static QCoro::Task<FeedImageBytes> loadForReader(QPointer<FeedImages> self,
                                                                   std::shared_ptr<AccountFeedImages> store, QUrl uri,
                                                                   FeedImageConsumer consumer);
    // The entry of `uri` after a load that answered `bytes`, when it still
    // holds exactly those bytes.
    [[nodiscard]] static std::shared_ptr<FeedImageLoad> holdingEntry(const AccountFeedImages& store, const QUrl& uri,
                                                                     const FeedImageBytes& bytes);

    StateHost& m_host;
    ContentMediaLeaseFactory& m_leases;
    PostImageDisk& m_disk;
    std::shared_ptr<ScopedImageRegistry> m_registry;
    qint64 m_budgetBytes;
    FeedImageBuffer::WipeObserver m_wipeObserver;
    std::shared_ptr<AccountFeedImages> m_store;
};

} // namespace vesk
