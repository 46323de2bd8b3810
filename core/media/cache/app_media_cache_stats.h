#pragma once

#include <QtGlobal>

namespace vesk {

// What a media cache folder holds (".json" and ".part" files not counted);
// all zeros stands for a missing folder.
struct AppMediaCacheStats {
    qint64 totalBytes = 0;
    qint64 imageBytes = 0;
    qint64 videoBytes = 0;
    qint64 otherBytes = 0;
    qint64 fileCount = 0;

    friend bool operator==(const AppMediaCacheStats&, const AppMediaCacheStats&) = default;
};

} // namespace vesk
