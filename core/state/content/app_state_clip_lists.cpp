#include "core/state/content/app_state_clip_lists.h"

namespace vesk {

void removeDeletedShorts(AppStateClipLists& lists)
{
    if (lists.deletedShortIds.isEmpty() && lists.deletedShortPublicationKeys.isEmpty()) {
        return;
    }
    const auto removed = [&lists](const ShortItem& clip) {
        return lists.deletedShortIds.contains(clip.id()) || lists.deletedShortPublicationKeys.contains(clip.publicationKey());
    };
    const auto kept = [&removed](const QList<ShortItem>& clips) {
        QList<ShortItem> remaining;
        remaining.reserve(clips.size());
        for (const ShortItem& clip : clips) {
            if (!removed(clip)) {
                remaining.append(clip);
            }
        }
        return remaining;
    };
    lists.shorts = kept(lists.shorts);
    lists.profileShorts = kept(lists.profileShorts);
    lists.catalogShorts = kept(lists.catalogShorts);
    for (auto it = lists.knownShorts.begin(); it != lists.knownShorts.end();) {
        it = removed(it.value()) ? lists.knownShorts.erase(it) : std::next(it);
    }
}

} // namespace vesk
