#include "core/state/media_cache/media_cache_clearing.h"

#include "core/models/chat_message.h"
#include "core/models/tolvane_user.h"
#include "core/state/feeds/feed_images.h"
#include "core/state/feeds/post_image_disk.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/host/state_host.h"
#include "core/state/media_cache/chat_attachment_storage.h"
#include "core/state/media_cache/public_media_cache.h"
#include "core/state/state_json.h"
#include "core/util/async/when_all.h"
#include "core/util/errors.h"
#include "core/util/async/completed_task.h"

#include <QPointer>

#include <vector>

namespace vesk {

namespace {

} // namespace

MediaCacheClearing::MediaCacheClearing(StateHost& host, PublicMediaCache& mediaCache,
                                       ChatAttachmentStorage& chatAttachments, PostImageDisk& postImageDisk,
                                       FeedImages& feedImages, AppStateChat& chat, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_mediaCache(mediaCache)
    , m_chatAttachments(chatAttachments)
    , m_postImageDisk(postImageDisk)
    , m_feedImages(feedImages)
    , m_chat(chat)
{
}

QString MediaCacheClearing::accountKey() const
{
    return m_host.isAuthenticated() ? m_host.user().id() : QString();
}

bool MediaCacheClearing::stillCurrent(const std::optional<AppAccountBoundary>& boundary) const
{
    return !m_host.isDisposed() && (!boundary || m_host.isCurrentAccountBoundary(*boundary));
}

QCoro::Task<void> MediaCacheClearing::clearMediaCache()
{
    if (m_running && !m_running->isCompleted()) {
        return m_running->wait();
    }
    auto done = std::make_shared<OneShot<void>>();
    m_running = done;
    [[maybe_unused]] QCoro::Task<void> body = runClear(done);
    return done->wait();
}

QCoro::Task<void> MediaCacheClearing::runClear(std::shared_ptr<OneShot<void>> done)
{
    QPointer<MediaCacheClearing> self(this);
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    const QString key = accountKey();
    // Started one after the other, then awaited together.
    std::vector<QCoro::Task<void>> clears;
    clears.push_back(key.isEmpty() ? completedTask() : m_chatAttachments.clearAccount(key));
    clears.push_back(m_mediaCache.clear());
    m_feedImages.clearFeedImages();
    clears.push_back(m_postImageDisk.clearAccount(key));
    std::exception_ptr failure;
    try {
        QCoro::Task<void> all = whenAll(std::move(clears));
        co_await std::move(all);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && stillCurrent(boundary)) {
        m_chat.clearAttachmentRetryAfter();
        QCoro::Task<void> walk = dropMissingLocalAttachments(boundary);
        co_await std::move(walk);
        if (self && stillCurrent(boundary)) {
            m_host.emit();
        }
    }
    if (self && m_running == done) {
        m_running.reset();
    }
    if (failure) {
        done->fail(failure);
    } else {
        done->complete();
    }
}

QCoro::Task<void> MediaCacheClearing::dropMissingLocalAttachments(std::optional<AppAccountBoundary> boundary)
{
    QPointer<MediaCacheClearing> self(this);
    const QList<ChatThreadMessages> threads = m_chat.chatThreadMessages();
    for (const ChatThreadMessages& thread : threads) {
        for (const std::shared_ptr<const ChatMessage>& message : thread.messages) {
            // A view-once attachment keeps its references untouched.
            if (state::payloadBool(message->attachment().value(u"view_once"), false)) {
                continue;
            }
            std::optional<ChatMessage> checked;
            try {
                QCoro::Task<ChatMessage> check = m_chat.chatMessageWithExistingLocalAttachments(*message);
                checked = co_await std::move(check);
            } catch (...) {
                // That message stays as it is; the walk goes on.
            }
            if (!self || !stillCurrent(boundary)) {
                co_return;
            }
            if (checked && m_chat.threadHoldsMessage(thread.threadId, message)) {
                m_chat.replaceChatMessage(thread.threadId, *checked);
            }
        }
    }
}

QCoro::Task<AppMediaCacheStats> MediaCacheClearing::mediaCacheStats()
{
    QPointer<MediaCacheClearing> self(this);
    const QString key = accountKey();
    QCoro::Task<AppMediaCacheStats> mediaStats = m_mediaCache.stats();
    const AppMediaCacheStats media = co_await std::move(mediaStats);
    std::optional<ChatAttachmentCacheStats> chat;
    if (!key.isEmpty() && self) {
        QCoro::Task<ChatAttachmentCacheStats> chatStats = m_chatAttachments.stats(key);
        chat = co_await std::move(chatStats);
    }
    if (!self || accountKey() != key) {
        throw StateError(QStringLiteral("cache_account_changed"));
    }
    const qint64 chatBytes = chat ? chat->encryptedBytes + chat->liveBytes : 0;
    AppMediaCacheStats total;
    total.totalBytes = media.totalBytes + chatBytes;
    total.imageBytes = media.imageBytes;
    total.videoBytes = media.videoBytes;
    total.otherBytes = media.otherBytes + chatBytes;
    total.fileCount = media.fileCount + (chat ? chat->fileCount : 0);
    co_return total;
}

QCoro::Task<void> MediaCacheClearing::waitForManualMediaCacheClear()
{
    if (!m_running || m_running->isCompleted()) {
        co_return;
    }
    const std::shared_ptr<OneShot<void>> running = m_running;
    try {
        QCoro::Task<void> wait = running->wait();
        co_await std::move(wait);
    } catch (...) {
        // A failed clear is over all the same.
    }
}

} // namespace vesk
