#include "core/state/people/known_shorts.h"

#include "core/models/short_item.h"
#include "core/state/content/app_state_clip_lists.h"
#include "core/state/content/app_state_content.h"

#include <QSet>

namespace vesk {

void forEachKnownShort(AppStateContent& content, const std::function<bool(const ShortItem&)>& visit)
{
    const AppStateClipLists& lists = content.clipLists();
    const QSet<QString>& removedIds = lists.deletedShortIds;
    const QSet<QString>& removedKeys = lists.deletedShortKeys;
    QSet<QString> seen;
    const auto offer = [&](const QList<ShortItem>& clips) {
        for (const ShortItem& clip : clips) {
            if (removedIds.contains(clip.id())) {
                continue;
            }
            const QString key = clip.publicationKey();
            if (removedKeys.contains(key) || seen.contains(key)) {
                continue;
            }
            seen.insert(key);
            if (!visit(clip)) {
                return false;
            }
        }
        return true;
    };
    // Each list is asked for only when the walk gets that far.
    if (offer(lists.shorts) && offer(lists.veskShorts) && offer(lists.catalogShorts)) {
        offer(lists.rememberedShorts.values());
    }
}

QList<ShortItem> knownShorts(AppStateContent& content)
{
    QList<ShortItem> clips;
    forEachKnownShort(content, [&clips](const ShortItem& clip) {
        clips.append(clip);
        return true;
    });
    return clips;
}

} // namespace vesk
