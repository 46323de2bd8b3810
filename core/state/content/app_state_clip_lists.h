#pragma once

#include "core/models/short_item.h"
#include "core/state/content/revised_list.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

namespace vesk {

// Every clip publication loaded anywhere, by publication key, in the order
// the keys were first met; a key met again keeps its place.
class RememberedShorts {
public:
    RememberedShorts() = default;
    RememberedShorts(std::initializer_list<std::pair<QString, ShortItem>> entries);

    void insert(const QString& key, const ShortItem& clip);
    [[nodiscard]] const ShortItem* find(const QString& key) const;
    [[nodiscard]] bool isEmpty() const noexcept { return m_keys.isEmpty(); }
    [[nodiscard]] qsizetype size() const noexcept { return m_keys.size(); }
    [[nodiscard]] const QStringList& keys() const noexcept { return m_keys; }
    // In key order.
    [[nodiscard]] QList<ShortItem> values() const;
    // Drops the entries `remove` answers true for; true when any went.
    bool removeIf(const std::function<bool(const ShortItem&)>& remove);
    // Replaces each entry by `change` of it.
    void transform(const std::function<ShortItem(const ShortItem&)>& change);
    void clear();

private:
    QStringList m_keys;
    QHash<QString, ShortItem> m_clips;
};

// The content part's clip group and what the user deleted of it in this
// run; every change notification takes the deleted clips out.
struct AppStateClipLists {
    RevisedList<ShortItem> shorts;         // the clips feed of the loaded mode
    RevisedList<ShortItem> veskShorts;     // the opened vesk or personal page
    RevisedList<ShortItem> catalogShorts;
    RememberedShorts rememberedShorts;
    QSet<QString> deletedShortIds;
    QSet<QString> deletedShortKeys;
};

// A clip is removed when its identifier or its publication key was deleted.
// A list that loses a clip is replaced by the remaining clips in their
// order, and removed clips leave the remembered ones; a list that loses
// nothing keeps its revision.
void removeDeletedShorts(AppStateClipLists& lists);

// The distinct clips (by publication key) of shorts, veskShorts,
// catalogShorts and rememberedShorts in that order, without the deleted
// ones; each list is walked only while `visit` answers true.
void forEachKnownClip(const AppStateClipLists& lists, const std::function<bool(const ShortItem&)>& visit);

// `list` replaced by the items `keep` accepts, only when one goes.
template <typename T, typename Keep>
bool replaceKept(RevisedList<T>& list, const Keep& keep)
{
    qsizetype first = 0;
    while (first < list.size() && keep(list.at(first))) {
        ++first;
    }
    if (first == list.size()) {
        return false;
    }
    QList<T> kept;
    kept.reserve(list.size() - 1);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i < first || (i > first && keep(list.at(i)))) {
            kept.append(list.at(i));
        }
    }
    list = std::move(kept);
    return true;
}

} // namespace vesk
