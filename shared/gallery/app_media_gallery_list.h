#pragma once

#include "core/models/post_media_item.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace vesk {

// What the gallery shows of a caller's reference list: the trimmed, non-blank
// references, the media item of each (by the caller's position), the caller's
// position of each page (the per-item predicates and menu actions are asked
// with it) and the first page.
struct AppMediaGalleryList {
    QStringList urls;
    QList<std::optional<PostMediaItem>> mediaItems;
    QList<int> sourcePositions;
    int initialIndex = 0;

    [[nodiscard]] bool isEmpty() const noexcept { return urls.isEmpty(); }
    [[nodiscard]] int count() const noexcept { return static_cast<int>(urls.size()); }
    // The caller's position of page `page`, or -1 outside the list.
    [[nodiscard]] int sourcePosition(int page) const noexcept;
    // A caller's per-item predicate asked with each page's caller position:
    // per page true, false, or nothing where it gives no answer (or none is given).
    [[nodiscard]] QVariantList answersByPage(const std::function<std::optional<bool>(int)>& predicate) const;
};

// Equal references fold into one page only when nothing is told per item
// (no media items and no per-item predicates): otherwise two equal
// references may differ in what they may do, and each keeps its page.
[[nodiscard]] AppMediaGalleryList cleanAppMediaGalleryList(const QStringList& urls,
    const QList<PostMediaItem>& mediaItems, int initialIndex, bool hasPerItemPredicates);

} // namespace vesk
