#include "core/state/feeds/account_feed_images.h"

#include "core/media/content_media_routes.h"
#include "core/media/playback/content_media_lease.h"
#include "core/media/scoped_media_access_denied.h"
#include "core/models/tolvane_user.h"
#include "core/state/feeds/post_image_disk.h"
#include "core/state/feeds/scoped_image_registry.h"
#include "core/state/feeds/scoped_post_image.h"
#include "core/state/host/state_host.h"
#include "core/util/errors.h"

namespace vesk {

namespace {

StateError accountChanged()
{
    return StateError(QStringLiteral("media_account_changed"));
}

} // namespace

AccountFeedImages::AccountFeedImages(QObject* owner, Services services, AppAccountBoundary boundary)
    : m_owner(owner), m_services(std::move(services)), m_boundary(std::move(boundary))
{
}

AccountFeedImages::~AccountFeedImages()
{
    clear();
}

QString AccountFeedImages::keyOf(const QUrl& uri)
{
    return uri.toString(QUrl::FullyEncoded);
}

bool AccountFeedImages::isCurrent() const
{
    if (m_closed || !m_owner) {
        return false;
    }
    const StateHost& host = m_services.host;
    return !host.isDisposed() && !host.appLocked() && host.isCurrentAccountBoundary(m_boundary);
}

bool AccountFeedImages::holds(const std::shared_ptr<FeedImageLoad>& entry) const
{
    if (!isCurrent()) {
        return false;
    }
    const std::shared_ptr<FeedImageLoad>* held = m_loads.find(keyOf(entry->uri));
    return held && *held == entry;
}

std::shared_ptr<FeedImageLoad> AccountFeedImages::entry(const QUrl& uri) const
{
    const std::shared_ptr<FeedImageLoad>* held = m_loads.find(keyOf(uri));
    return held ? *held : nullptr;
}

QCoro::Task<FeedImageBytes> AccountFeedImages::load(const QUrl& uri, FeedImageConsumer consumer)
{
    if (!isCurrent()) {
        throw accountChanged();
    }
    const QString key = keyOf(uri);
    std::optional<std::shared_ptr<FeedImageLoad>> taken = m_loads.take(key);
    if (!taken) {
        auto entry = std::make_shared<FeedImageLoad>();
        entry->uri = uri;
        if (consumer) {
            entry->consumers.insert(consumer);
        }
        m_loads.insert(key, entry);
        startDownload(entry);
        return entry->future->wait();
    }
    const std::shared_ptr<FeedImageLoad> entry = *taken;
    m_loads.insert(key, entry);
    if (consumer) {
        entry->consumers.insert(consumer);
        entry->expiryTimer.cancel();
    }
    if (entry->stale && !entry->lease) {
        startDownload(entry);
    }
    return entry->future->wait();
}

void AccountFeedImages::startDownload(const std::shared_ptr<FeedImageLoad>& entry)
{
    entry->expiryTimer.cancel();
    const std::weak_ptr<AccountFeedImages> weakSelf = weak_from_this();
    std::shared_ptr<ContentMediaLease> lease = m_services.leases.openLease([weakSelf] {
        const auto self = weakSelf.lock();
        return self && self->isCurrent();
    });
    entry->lease = lease;
    entry->future = std::make_shared<OneShot<FeedImageBytes>>();
    [[maybe_unused]] QCoro::Task<void> running = runDownload(shared_from_this(), entry, lease, entry->future);
}

QCoro::Task<void> AccountFeedImages::runDownload(std::shared_ptr<AccountFeedImages> self,
                                                 std::shared_ptr<FeedImageLoad> entry,
                                                 std::shared_ptr<ContentMediaLease> lease,
                                                 std::shared_ptr<OneShot<FeedImageBytes>> future)
{
    FeedImageBytes result;
    std::exception_ptr failure;
    try {
        QCoro::Task<FeedImageBytes> download = self->download(entry, lease);
        result = co_await std::move(download);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        bool denied = false;
        try {
            std::rethrow_exception(failure);
        } catch (const ScopedMediaAccessDenied&) {
            denied = true;
        } catch (...) {
        }
        if (self->holds(entry)) {
            const QString diskKey = isScopedPostOriginalImage(entry->uri) ? self->m_services.host.user().id() : QString();
            if (denied && !diskKey.isEmpty()) {
                [[maybe_unused]] QCoro::Task<void> removal = self->m_services.disk.remove(diskKey, entry->uri);
            }
            self->removeEntry(entry);
        }
    }
    lease->close();
    if (entry->lease == lease) {
        entry->lease = nullptr;
    }
    if (self->holds(entry)) {
        self->arrangeExpiry(entry);
    }
    if (failure) {
        future->fail(failure);
    } else {
        future->complete(result);
    }
}

QCoro::Task<FeedImageBytes> AccountFeedImages::download(std::shared_ptr<FeedImageLoad> entry,
                                                        std::shared_ptr<ContentMediaLease> lease)
{
    const std::shared_ptr<AccountFeedImages> self = shared_from_this();
    const QUrl uri = entry->uri;
    const QString diskKey = isScopedPostOriginalImage(uri) ? m_services.host.user().id() : QString();
    QString validator;
    if (!diskKey.isEmpty()) {
        validator = entry->validator ? *entry->validator : m_services.disk.validator(diskKey, uri).value_or(QString());
    }
    const std::weak_ptr<FeedImageLoad> weakEntry = entry;
    const std::function<bool()> foreground = [weakEntry] {
        const auto held = weakEntry.lock();
        return held && !held->consumers.isEmpty();
    };
    QCoro::Task<ScopedImageRepresentation> first = lease->imageRepresentation(uri, foreground, validator);
    ScopedImageRepresentation answer = co_await std::move(first);
    bool fromDisk = false;
    if (!answer.bytes && answer.validator && !entry->bytes && holds(entry)) {
        const std::weak_ptr<AccountFeedImages> weakSelf = self;
        std::function<bool()> inPlace = [weakSelf, weakEntry] {
            const auto store = weakSelf.lock();
            const auto held = weakEntry.lock();
            return store && held && store->holds(held);
        };
        QCoro::Task<std::optional<QByteArray>> read =
            m_services.disk.readValidated(diskKey, uri, *answer.validator, std::move(inPlace));
        std::optional<QByteArray> sealed = co_await std::move(read);
        if (sealed) {
            answer.bytes = std::move(sealed);
            fromDisk = true;
        } else if (holds(entry)) {
            QCoro::Task<ScopedImageRepresentation> full = lease->imageRepresentation(uri, foreground, QString());
            answer = co_await std::move(full);
        }
    }
    if (!holds(entry)) {
        if (answer.bytes) {
            discard(*answer.bytes);
        }
        throw accountChanged();
    }
    if (answer.bytes) {
        const bool fromService = !fromDisk;
        storeBytes(entry, std::move(*answer.bytes));
        answer.bytes.reset();
        if (fromService && answer.validator && !diskKey.isEmpty()) {
            const std::weak_ptr<AccountFeedImages> weakSelf = self;
            const std::weak_ptr<const FeedImageBuffer> written = entry->bytes;
            std::function<bool()> stillHeld = [weakSelf, weakEntry, written] {
                const auto store = weakSelf.lock();
                const auto held = weakEntry.lock();
                return store && held && store->holds(held) && !written.expired() && held->bytes == written.lock();
            };
            m_services.disk.write(diskKey, uri, *answer.validator, entry->bytes->copy(), std::move(stillHeld));
        }
    }
    entry->validator = answer.validator;
    entry->stale = false;
    entry->revalidateTimer.cancel();
    if (answer.validator) {
        entry->revalidateTimer = m_services.host.timers().schedule(kRevalidateMicros, [weakEntry] {
            if (const auto held = weakEntry.lock()) {
                held->stale = true;
            }
        });
    }
    if (!entry->bytes) {
        throw StateError(QStringLiteral("feed_image_unavailable"));
    }
    // A named copy: QCoro 0.8 moves from an lvalue of a convertible type.
    FeedImageBytes result = entry->bytes;
    co_return result;
}

void AccountFeedImages::storeBytes(const std::shared_ptr<FeedImageLoad>& entry, QByteArray bytes)
{
    const qint64 size = bytes.size();
    // Refused before anything else is evicted: it could never fit.
    if (size > m_services.budgetBytes) {
        discard(bytes);
        throw StateError(QStringLiteral("feed_image_over_budget"));
    }
    forgetBytes(*entry);
    while (size + m_totalBytes > m_services.budgetBytes) {
        if (!evictOne()) {
            discard(bytes);
            throw StateError(QStringLiteral("feed_image_over_budget"));
        }
    }
    entry->bytes = std::make_shared<FeedImageBuffer>(std::move(bytes), m_services.wipeObserver);
    m_totalBytes += size;
}

void AccountFeedImages::discard(QByteArray& bytes) const
{
    FeedImageBuffer(std::move(bytes), m_services.wipeObserver).wipe();
    bytes = QByteArray();
}

bool AccountFeedImages::evictOne()
{
    std::shared_ptr<FeedImageLoad> idleUnpainted;
    std::shared_ptr<FeedImageLoad> idle;
    std::shared_ptr<FeedImageLoad> any;
    for (const QString& key : m_loads.keys()) {
        const std::shared_ptr<FeedImageLoad>& candidate = *m_loads.find(key);
        if (!candidate->bytes) {
            continue;
        }
        if (!any) {
            any = candidate;
        }
        if (candidate->consumers.isEmpty()) {
            if (!idle) {
                idle = candidate;
            }
            if (!candidate->displayImage || !candidate->displayImage->paintedProvider()) {
                idleUnpainted = candidate;
                break;
            }
        }
    }
    const std::shared_ptr<FeedImageLoad> victim = idleUnpainted ? idleUnpainted : idle ? idle : any;
    if (!victim) {
        return false;
    }
    removeEntry(victim);
    return true;
}

void AccountFeedImages::arrangeExpiry(const std::shared_ptr<FeedImageLoad>& entry)
{
    if (!entry->bytes || entry->lease || !entry->consumers.isEmpty() || entry->expiryTimer.isPending()) {
        return;
    }
    const qint64 delay = entry->validator ? kValidatedExpiryMicros : kIdleExpiryMicros;
    const std::weak_ptr<AccountFeedImages> weakSelf = weak_from_this();
    const std::weak_ptr<FeedImageLoad> weakEntry = entry;
    entry->expiryTimer = m_services.host.timers().schedule(delay, [weakSelf, weakEntry] {
        const auto self = weakSelf.lock();
        const auto held = weakEntry.lock();
        if (self && held) {
            self->removeEntry(held);
        }
    });
}

void AccountFeedImages::removeEntry(const std::shared_ptr<FeedImageLoad>& entry)
{
    const QString key = keyOf(entry->uri);
    const std::shared_ptr<FeedImageLoad>* held = m_loads.find(key);
    if (!held || *held != entry) {
        return;
    }
    m_loads.remove(key);
    entry->expiryTimer.cancel();
    entry->revalidateTimer.cancel();
    entry->consumers.clear();
    if (entry->lease) {
        entry->lease->close();
    }
    forgetBytes(*entry);
}

void AccountFeedImages::forgetBytes(FeedImageLoad& entry)
{
    if (entry.displayImage) {
        m_services.registry->withdraw(entry.displayImage->sourceId());
        entry.displayImage->evict();
        entry.displayImage.reset();
    }
    if (entry.bytes) {
        m_totalBytes -= entry.bytes->size();
        entry.bytes->wipe();
        entry.bytes.reset();
    }
}

std::shared_ptr<ScopedPostImage> AccountFeedImages::displayImage(const std::shared_ptr<FeedImageLoad>& entry)
{
    if (!entry->displayImage && entry->bytes) {
        entry->displayImage = std::make_shared<ScopedPostImage>(entry->bytes, m_services.registry->nextId());
        m_services.registry->publish(entry->displayImage);
    }
    return entry->displayImage;
}

void AccountFeedImages::release(FeedImageConsumer consumer)
{
    for (const QString& key : m_loads.keys()) {
        const std::shared_ptr<FeedImageLoad> entry = *m_loads.find(key);
        if (entry->consumers.remove(consumer)) {
            arrangeExpiry(entry);
        }
    }
}

void AccountFeedImages::clear()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    for (const std::shared_ptr<FeedImageLoad>& entry : m_loads.values()) {
        removeEntry(entry);
    }
}

} // namespace vesk
