#pragma once

#include "core/state/media_cache/media_cache_stats.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace vesk {

// An account's cached chat media (the chat transfer part's attachment cache).
class ChatAttachmentStorage {
public:
    ChatAttachmentStorage() = default;
    ChatAttachmentStorage(const ChatAttachmentStorage&) = delete;
    ChatAttachmentStorage& operator=(const ChatAttachmentStorage&) = delete;
    virtual ~ChatAttachmentStorage();

    // Raises the account's cache generation and deletes its cached media,
    // partial downloads and temporary plaintext files.
    [[nodiscard]] virtual QCoro::Task<void> clearAccount(QString accountKey) = 0;
    [[nodiscard]] virtual QCoro::Task<ChatAttachmentCacheStats> stats(QString accountKey) = 0;
};

} // namespace vesk
