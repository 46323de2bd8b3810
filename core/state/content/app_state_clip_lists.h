#pragma once

#include "core/models/short_item.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace vesk {

// The content part's clip lists and what the user deleted of them in this
// run; every change notification takes the deleted clips out.
struct AppStateClipLists {
    QList<ShortItem> shorts;         // the clips feed
    QList<ShortItem> profileShorts;  // the opened vesk or personal page
    QList<ShortItem> catalogShorts;
    QHash<QString, ShortItem> knownShorts;
    QSet<QString> deletedShortIds;
    QSet<QString> deletedShortPublicationKeys;
};

// A clip is removed when its identifier or its publication key was deleted.
// Each list is replaced by a new list of the remaining clips in their order
// and removed clips leave the cache; with nothing deleted, nothing is
// touched.
void removeDeletedShorts(AppStateClipLists& lists);

} // namespace vesk
