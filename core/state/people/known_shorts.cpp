#include "core/state/people/known_shorts.h"

#include "core/models/short_item.h"
#include "core/state/content/app_state_clip_lists.h"
#include "core/state/content/app_state_content.h"

namespace vesk {

void forEachKnownShort(AppStateContent& content, const std::function<bool(const ShortItem&)>& visit)
{
    forEachKnownClip(content.clipLists(), visit);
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
