#include "core/state/content/app_state_clip_lists.h"

namespace vesk {

RememberedShorts::RememberedShorts(std::initializer_list<std::pair<QString, ShortItem>> entries)
{
    for (const auto& [key, clip] : entries) {
        insert(key, clip);
    }
}

void RememberedShorts::insert(const QString& key, const ShortItem& clip)
{
    const auto found = m_clips.find(key);
    if (found != m_clips.end()) {
        *found = clip;
        return;
    }
    m_keys.append(key);
    m_clips.insert(key, clip);
}

const ShortItem* RememberedShorts::find(const QString& key) const
{
    const auto found = m_clips.constFind(key);
    return found == m_clips.constEnd() ? nullptr : &*found;
}

QList<ShortItem> RememberedShorts::values() const
{
    QList<ShortItem> clips;
    clips.reserve(m_keys.size());
    for (const QString& key : m_keys) {
        clips.append(m_clips.value(key));
    }
    return clips;
}

bool RememberedShorts::removeIf(const std::function<bool(const ShortItem&)>& remove)
{
    QStringList kept;
    kept.reserve(m_keys.size());
    for (const QString& key : m_keys) {
        const auto found = m_clips.find(key);
        if (remove(*found)) {
            m_clips.erase(found);
        } else {
            kept.append(key);
        }
    }
    const bool removed = kept.size() != m_keys.size();
    m_keys = std::move(kept);
    return removed;
}

void RememberedShorts::transform(const std::function<ShortItem(const ShortItem&)>& change)
{
    for (ShortItem& clip : m_clips) {
        clip = change(clip);
    }
}

void RememberedShorts::clear()
{
    m_keys.clear();
    m_clips.clear();
}

void removeDeletedShorts(AppStateClipLists& lists)
{
    if (lists.deletedShortIds.isEmpty() && lists.deletedShortKeys.isEmpty()) {
        return;
    }
    const auto kept = [&lists](const ShortItem& clip) {
        return !lists.deletedShortIds.contains(clip.id()) && !lists.deletedShortKeys.contains(clip.publicationKey());
    };
    replaceKept(lists.shorts, kept);
    replaceKept(lists.veskShorts, kept);
    replaceKept(lists.catalogShorts, kept);
    lists.rememberedShorts.removeIf([&kept](const ShortItem& clip) { return !kept(clip); });
}

void forEachKnownClip(const AppStateClipLists& lists, const std::function<bool(const ShortItem&)>& visit)
{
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

} // namespace vesk
