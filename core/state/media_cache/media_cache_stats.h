#pragma once

#include <QtGlobal>

namespace vesk {

// What a media cache folder holds (".json" and ".part" files not counted).
struct AppMediaCacheStats {
    qint64 totalBytes = 0;
    qint64 imageBytes = 0;
    qint64 videoBytes = 0;
    qint64 otherBytes = 0;
    qint64 fileCount = 0;

    friend bool operator==(const AppMediaCacheStats&, const AppMediaCacheStats&) = default;
};

// An account's chat media: cached encrypted media, and live decrypted files
// with partial downloads.
struct ChatAttachmentCacheStats {
    qint64 encryptedBytes = 0;
    qint64 liveBytes = 0;
    qint64 fileCount = 0;

    friend bool operator==(const ChatAttachmentCacheStats&, const ChatAttachmentCacheStats&) = default;
};

} // namespace vesk
