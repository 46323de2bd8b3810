#include "core/state/people/vesk_search_payload.h"

#include "core/models/json_readers.h"

namespace vesk {

namespace {

bool holdsObject(const JsonObject& map, std::initializer_list<QStringView> keys)
{
    for (const QStringView key : keys) {
        if (map.value(key).isObject()) {
            return true;
        }
    }
    return false;
}

bool hasAnyKey(const JsonObject& map, std::initializer_list<QStringView> keys)
{
    for (const QStringView key : keys) {
        if (map.contains(key)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool looksLikeVeskSearchPayload(const JsonObject& row, const JsonObject& candidate)
{
    if (holdsObject(row, {u"user", u"profile", u"account"}) || holdsObject(candidate, {u"user", u"profile", u"account"})) {
        return false;
    }
    const QString kind = models::str(models::first({{row, u"type"}, {row, u"kind"}, {candidate, u"type"},
                                                    {candidate, u"kind"}}))
                             .toLower();
    if (kind == u"vesk" || kind == u"channel") {
        return true;
    }
    if (holdsObject(row, {u"vesk", u"channel"})) {
        return true;
    }
    return hasAnyKey(candidate, {u"slug", u"subscribers", u"subscribers_count", u"viewer_role", u"visibility",
                                 u"permissions"})
        && !hasAnyKey(candidate, {u"first_name", u"last_name", u"full_name", u"display_name", u"is_creator",
                                  u"followers", u"followers_count", u"following", u"following_count",
                                  u"last_seen_at", u"email"});
}

} // namespace vesk
