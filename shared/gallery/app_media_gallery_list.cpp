#include "shared/gallery/app_media_gallery_list.h"

#include "core/util/white_space.h"

#include <QHash>

#include <algorithm>

namespace vesk {

int AppMediaGalleryList::sourcePosition(int page) const noexcept
{
    if (page < 0 || page >= sourcePositions.size())
        return -1;
    return sourcePositions.at(page);
}

QVariantList AppMediaGalleryList::answersByPage(const std::function<std::optional<bool>(int)>& predicate) const
{
    QVariantList answers;
    answers.reserve(sourcePositions.size());
    for (const int position : sourcePositions) {
        const std::optional<bool> answer = predicate ? predicate(position) : std::nullopt;
        answers.append(answer ? QVariant(*answer) : QVariant());
    }
    return answers;
}

AppMediaGalleryList cleanAppMediaGalleryList(const QStringList& urls,
    const QList<PostMediaItem>& mediaItems, int initialIndex, bool hasPerItemPredicates)
{
    AppMediaGalleryList list;
    const bool foldDuplicates = mediaItems.isEmpty() && !hasPerItemPredicates;
    QHash<QString, int> keptPage;
    // The page each caller position lands on, -1 for a blank reference.
    QList<int> pageOf;
    pageOf.reserve(urls.size());
    for (int i = 0; i < urls.size(); ++i) {
        QString url = trimWhiteSpace(urls.at(i));
        if (url.isEmpty()) {
            pageOf.append(-1);
            continue;
        }
        if (foldDuplicates) {
            const auto found = keptPage.constFind(url);
            if (found != keptPage.constEnd()) {
                pageOf.append(found.value());
                continue;
            }
            keptPage.insert(url, list.count());
        }
        pageOf.append(list.count());
        list.urls.append(std::move(url));
        list.mediaItems.append(i < mediaItems.size() ? std::optional(mediaItems.at(i)) : std::nullopt);
        list.sourcePositions.append(i);
    }
    if (list.isEmpty())
        return list;
    // The last non-blank reference at or before the asked one.
    for (int i = std::min(initialIndex, static_cast<int>(pageOf.size()) - 1); i >= 0; --i) {
        if (pageOf.at(i) >= 0) {
            list.initialIndex = pageOf.at(i);
            break;
        }
    }
    list.initialIndex = std::clamp(list.initialIndex, 0, list.count() - 1);
    return list;
}

} // namespace vesk
