#include "core/models/trash_item.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

TrashItem TrashItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.type = str(j[u"type"]);
    f.id = str(j[u"id"]);
    f.title = str(j[u"title"], QStringLiteral("Без названия"));
    f.restoreUntil = optionalDate(j[u"restore_until"]);
    f.canRestore = readBool(j[u"can_restore"], false);
    return TrashItem(std::move(f));
}

} // namespace vesk
