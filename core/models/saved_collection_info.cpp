#include "core/models/saved_collection_info.h"

#include "core/models/json_readers.h"

#include <QSet>

namespace vesk {

using namespace models;

SavedCollectionInfo SavedCollectionInfo::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = models::id(j[u"id"], {.allowEmpty = true});
    f.title = str(j[u"title"], QStringLiteral("Подборка"));
    f.emoji = str(j[u"emoji"], QStringLiteral("🔖"));
    QSet<QString> seen;
    for (const JsonObject& item : list(j[u"items"])) {
        // The kind is not trimmed: "Post" stays apart from "post".
        const QString kind = item[u"kind"].isNull() ? QString() : textForm(item[u"kind"]);
        const QString contentId = item[u"content_id"].isNull() ? QString() : textForm(item[u"content_id"]).trimmed();
        if (kind.isEmpty() || contentId.isEmpty()) {
            continue;
        }
        const QString key = kind + QLatin1Char(':') + contentId;
        if (!seen.contains(key)) {
            seen.insert(key);
            f.contentKeys.append(key);
        }
    }
    f.itemCount = readInt(j[u"items_count"], f.contentKeys.size());
    return SavedCollectionInfo(std::move(f));
}

bool SavedCollectionInfo::contains(const QString& kind, const JsonValue& contentId) const
{
    const QString id = contentId.isNull() ? QString() : textForm(contentId);
    return m.contentKeys.contains(kind + QLatin1Char(':') + id);
}

} // namespace vesk
