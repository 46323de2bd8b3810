#include "core/models/repost_source.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

std::optional<RepostSource> RepostSource::fromJson(const JsonValue& value)
{
    const JsonObject& j = map(value);
    QString repostId = models::id(j[u"id"], {.allowEmpty = true});
    const JsonObject& vesk = map(j[u"vesk"]);
    if (repostId.isEmpty() || vesk.isEmpty()) {
        return std::nullopt;
    }
    return RepostSource(std::move(repostId), VeskItem::fromJson(vesk), str(j[u"comment"]));
}

std::optional<VeskItem> originalRepostVesk(const JsonObject& row)
{
    const JsonObject& repost = map(row[u"repost"]);
    const QString repostId = models::id(first({{repost, u"id"}, {row, u"repost_id"}}), {.allowEmpty = true});
    if (repostId.isEmpty()) {
        return std::nullopt;
    }
    const JsonObject& vesk = map(first(row, {u"original_vesk", u"vesk"}));
    if (vesk.isEmpty()) {
        return std::nullopt;
    }
    return VeskItem::fromJson(vesk);
}

QString repostTargetId(const QString& repostId)
{
    const QString trimmed = repostId.trimmed();
    return trimmed.section(QLatin1Char(':'), -1);
}

} // namespace vesk
