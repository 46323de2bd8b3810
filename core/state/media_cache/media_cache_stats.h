#pragma once

#include "core/media/cache/app_media_cache_stats.h"

#include <QtGlobal>

namespace vesk {

// An account's chat media: cached encrypted media, and live decrypted files
// with partial downloads.
struct ChatAttachmentCacheStats {
    qint64 encryptedBytes = 0;
    qint64 liveBytes = 0;
    qint64 fileCount = 0;

    friend bool operator==(const ChatAttachmentCacheStats&, const ChatAttachmentCacheStats&) = default;
};

} // namespace vesk
