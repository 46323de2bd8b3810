#pragma once

#include "core/state/app_account_boundary.h"
#include "core/state/media_cache/media_cache_stats.h"
#include "core/util/async/one_shot.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class AppStateChat;
class ChatAttachmentStorage;
class FeedImages;
class PostImageDisk;
class PublicMediaCache;
class StateHost;

// The cache settings panel: how much media the device keeps (the public
// cache and the account's chat media) and one clear of every media cache of
// the device and the account, after which the loaded chat messages lose
// references to local files that are gone. The chat part waits for a
// running clear before it decrypts attachments again.
class MediaCacheClearing : public QObject {
public:
    MediaCacheClearing(StateHost& host, PublicMediaCache& mediaCache, ChatAttachmentStorage& chatAttachments,
                       PostImageDisk& postImageDisk, FeedImages& feedImages, AppStateChat& chat,
                       QObject* parent = nullptr);

    // Shared while it runs. A failure of a cache clear reaches the caller
    // after the message walk and the publication.
    [[nodiscard]] QCoro::Task<void> clearMediaCache();
    // Fails with StateError "cache_account_changed" when the account changed
    // while the figures were gathered.
    [[nodiscard]] QCoro::Task<AppMediaCacheStats> mediaCacheStats();
    // Completes when no manual clear runs; never fails.
    [[nodiscard]] QCoro::Task<void> waitForManualMediaCacheClear();
    [[nodiscard]] bool isClearing() const { return m_running && !m_running->isCompleted(); }

private:
    [[nodiscard]] QString accountKey() const;
    [[nodiscard]] QCoro::Task<void> runClear(std::shared_ptr<OneShot<void>> done);
    [[nodiscard]] QCoro::Task<void> dropMissingLocalAttachments(std::optional<AppAccountBoundary> boundary);
    [[nodiscard]] bool stillCurrent(const std::optional<AppAccountBoundary>& boundary) const;

    StateHost& m_host;
    PublicMediaCache& m_mediaCache;
    ChatAttachmentStorage& m_chatAttachments;
    PostImageDisk& m_postImageDisk;
    FeedImages& m_feedImages;
    AppStateChat& m_chat;
    std::shared_ptr<OneShot<void>> m_running;
};

} // namespace vesk
