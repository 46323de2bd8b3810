#pragma once

#include "core/state/app_account_boundary.h"
#include "core/state/feeds/feed_image_buffer.h"
#include "core/util/ordered_string_map.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/timer_source.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class ContentMediaLease;
class ContentMediaLeaseFactory;
class PostImageDisk;
class ScopedImageRegistry;
class ScopedPostImage;
class StateHost;

// Who shows an image (an account media lease, an image view): an identity only.
using FeedImageConsumer = const void*;
using FeedImageBytes = std::shared_ptr<const FeedImageBuffer>;

// One image of one store.
struct FeedImageLoad {
    QUrl uri;
    std::shared_ptr<ContentMediaLease> lease;
    std::shared_ptr<OneShot<FeedImageBytes>> future;
    QSet<FeedImageConsumer> consumers;
    std::shared_ptr<FeedImageBuffer> bytes;
    std::optional<QString> validator;
    bool stale = false;
    TimerHandle revalidateTimer;
    TimerHandle expiryTimer;
    std::shared_ptr<ScopedPostImage> displayImage;
};

// The scoped feed images of one account: one entry and one download per
// image, least recently used first, at most `budget` bytes, revalidated 20
// seconds after an exchange that returned a validator, dropped 20 or 120
// seconds after the last reader let go. Every byte it drops is wiped. Once
// cleared it is never used again; it never touches the state after that.
class AccountFeedImages : public std::enable_shared_from_this<AccountFeedImages> {
public:
    static constexpr qint64 kRevalidateMicros = 20'000'000;
    static constexpr qint64 kIdleExpiryMicros = 20'000'000;
    static constexpr qint64 kValidatedExpiryMicros = 120'000'000;

    struct Services {
        StateHost& host;
        ContentMediaLeaseFactory& leases;
        PostImageDisk& disk;
        std::shared_ptr<ScopedImageRegistry> registry;
        qint64 budgetBytes;
        FeedImageBuffer::WipeObserver wipeObserver;
    };

    // `owner` is the facet whose life bounds every use of the services.
    AccountFeedImages(QObject* owner, Services services, AppAccountBoundary boundary);
    ~AccountFeedImages();

    AccountFeedImages(const AccountFeedImages&) = delete;
    AccountFeedImages& operator=(const AccountFeedImages&) = delete;

    // Not cleared, the app not locked and the account the same.
    [[nodiscard]] bool isCurrent() const;
    // The image's bytes once loaded (the consumer, when given, now shows
    // it). Throws StateError "media_account_changed" when not current.
    [[nodiscard]] QCoro::Task<FeedImageBytes> load(const QUrl& uri, FeedImageConsumer consumer);
    void release(FeedImageConsumer consumer);
    // Once: every entry removed and wiped.
    void clear();

    [[nodiscard]] std::shared_ptr<FeedImageLoad> entry(const QUrl& uri) const;
    // The entry's displayable image, made from its bytes on first use.
    [[nodiscard]] std::shared_ptr<ScopedPostImage> displayImage(const std::shared_ptr<FeedImageLoad>& entry);
    [[nodiscard]] qint64 totalBytes() const noexcept { return m_totalBytes; }
    [[nodiscard]] bool isClosed() const noexcept { return m_closed; }
    // Least recently used first.
    [[nodiscard]] QStringList keys() const { return m_loads.keys(); }

private:
    [[nodiscard]] static QString keyOf(const QUrl& uri);
    [[nodiscard]] bool holds(const std::shared_ptr<FeedImageLoad>& entry) const;
    void startDownload(const std::shared_ptr<FeedImageLoad>& entry);
    static QCoro::Task<void> runDownload(std::shared_ptr<AccountFeedImages> self, std::shared_ptr<FeedImageLoad> entry,
                                         std::shared_ptr<ContentMediaLease> lease,
                                         std::shared_ptr<OneShot<FeedImageBytes>> future);
    [[nodiscard]] QCoro::Task<FeedImageBytes> download(std::shared_ptr<FeedImageLoad> entry,
                                                       std::shared_ptr<ContentMediaLease> lease);
    void storeBytes(const std::shared_ptr<FeedImageLoad>& entry, QByteArray bytes);
    // Received bytes that will not be kept: wiped where they lie.
    void discard(QByteArray& bytes) const;
    // Removes one entry to make room: idle and never painted first, then
    // idle, then any that holds bytes. False when none holds bytes.
    bool evictOne();
    void arrangeExpiry(const std::shared_ptr<FeedImageLoad>& entry);
    void removeEntry(const std::shared_ptr<FeedImageLoad>& entry);
    void forgetBytes(FeedImageLoad& entry);

    QPointer<QObject> m_owner;
    Services m_services;
    AppAccountBoundary m_boundary;
    OrderedStringMap<std::shared_ptr<FeedImageLoad>> m_loads;
    qint64 m_totalBytes = 0;
    bool m_closed = false;
};

} // namespace vesk
