#include "core/state/media_cache/neutral_chat_attachment_storage.h"

namespace vesk {

QCoro::Task<void> NeutralChatAttachmentStorage::clearAccount(QString accountKey)
{
    Q_UNUSED(accountKey);
    co_return;
}

QCoro::Task<ChatAttachmentCacheStats> NeutralChatAttachmentStorage::stats(QString accountKey)
{
    Q_UNUSED(accountKey);
    co_return ChatAttachmentCacheStats();
}

} // namespace vesk
