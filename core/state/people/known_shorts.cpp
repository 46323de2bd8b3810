#include "core/state/people/known_shorts.h"

#include "core/models/short_item.h"
#include "core/state/host/content_access.h"

#include <QSet>

namespace vesk {

void forEachKnownShort(const ContentAccess& content, const std::function<bool(const ShortItem&)>& visit)
{
    const QSet<QString> removedIds = content.removedClipIds();
    const QSet<QString> removedKeys = content.removedClipPublicationKeys();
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
    if (offer(content.clipFeed()) && offer(content.profileClips()) && offer(content.catalogClips())) {
        offer(content.cachedClips());
    }
}

QList<ShortItem> knownShorts(const ContentAccess& content)
{
    QList<ShortItem> clips;
    forEachKnownShort(content, [&clips](const ShortItem& clip) {
        clips.append(clip);
        return true;
    });
    return clips;
}

} // namespace vesk
