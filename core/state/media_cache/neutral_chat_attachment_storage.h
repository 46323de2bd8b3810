#pragma once

#include "core/state/media_cache/chat_attachment_storage.h"

namespace vesk {

// Until the chat transfer part exists: no chat media on the device.
class NeutralChatAttachmentStorage : public ChatAttachmentStorage {
public:
    [[nodiscard]] QCoro::Task<void> clearAccount(QString accountKey) override;
    [[nodiscard]] QCoro::Task<ChatAttachmentCacheStats> stats(QString accountKey) override;
};

} // namespace vesk
