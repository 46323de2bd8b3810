// The home feed, the discovery posts and the catalog, the clip feeds, vesk
// pages and timelines over the demo content, each publication with its
// author and its vesk as the client reads them; the creator's statistics,
// studio and advertising offers; the (empty) live list and channel posts.
#include "tools/sandbox/api_router.h"
#include "tools/sandbox/endpoints.h"
#include "tools/sandbox/sandbox_context.h"

#include <algorithm>
#include <vector>

namespace vesk::sandbox {

JsonObject byId(const JsonArray& records, const QString& id)
{
    for (const JsonValue& record : records) {
        if (record[u"id"].toString() == id) {
            return record.toObject();
        }
    }
    return {};
}

namespace {

// The author's vesk stands for the publication's vesk when it names none.
QString veskOfAuthor(const JsonArray& vesks, const QString& authorId)
{
    for (const JsonValue& vesk : vesks) {
        if (vesk[u"owner_id"].toString() == authorId) {
            return vesk[u"id"].toString();
        }
    }
    return {};
}

JsonArray publications(const JsonObject& content, QStringView kind, bool following)
{
    const JsonArray& users = content.value(u"users").toArray();
    const JsonArray& vesks = content.value(u"vesks").toArray();
    JsonArray items;
    for (const JsonValue& value : content.value(kind).toArray()) {
        JsonObject item = value.toObject();
        const QString authorId = item.value(u"author_id").toString();
        QString veskId = item.value(u"vesk_id").toString();
        if (veskId.isEmpty()) {
            veskId = veskOfAuthor(vesks, authorId);
        }
        JsonObject vesk = byId(vesks, veskId);
        if (following) {
            // The demo account follows every demo vesk.
            vesk.insert(QStringLiteral("viewer_subscribed"), true);
        }
        item.insert(QStringLiteral("author"), byId(users, authorId));
        if (!vesk.isEmpty()) {
            item.insert(QStringLiteral("vesk"), vesk);
        }
        items.append(item);
    }
    return items;
}

JsonArray matchingPeople(const JsonObject& content, const QString& query, int limit)
{
    const QString needle = query.trimmed().toLower();
    JsonArray found;
    if (needle.isEmpty()) {
        return found;
    }
    for (const JsonValue& value : content.value(u"users").toArray()) {
        const JsonObject person = value.toObject();
        const QString haystack = person.value(u"username").toString() + u' ' + person.value(u"name").toString();
        if (haystack.toLower().contains(needle)) {
            found.append(person);
        }
        if (limit > 0 && found.size() >= limit) {
            break;
        }
    }
    return found;
}

// The publications of one vesk, named by id or slug.
JsonArray veskPublications(const JsonObject& content, QStringView kind, const QString& idOrSlug)
{
    JsonArray items;
    for (const JsonValue& item : publications(content, kind, false)) {
        const JsonValue& vesk = item[u"vesk"];
        if (vesk[u"id"].toString() == idOrSlug || vesk[u"slug"].toString() == idOrSlug) {
            items.append(item);
        }
    }
    return items;
}

JsonObject knownVesk(const JsonObject& content, const QString& idOrSlug)
{
    for (const JsonValue& vesk : content.value(u"vesks").toArray()) {
        if (vesk[u"id"].toString() == idOrSlug || vesk[u"slug"].toString() == idOrSlug) {
            return vesk.toObject();
        }
    }
    throw ApiError{404, QStringLiteral("vesk_not_found")};
}

// The vesk's posts and clips, newest first, as one paged timeline.
JsonObject timelinePage(const JsonObject& content, const QString& idOrSlug, const QUrlQuery& query)
{
    JsonArray entries;
    for (const QStringView kind : {QStringView(u"posts"), QStringView(u"clips")}) {
        for (const JsonValue& item : veskPublications(content, kind, idOrSlug)) {
            entries.append(JsonObject{{QStringLiteral("type"), kind == u"posts" ? QStringLiteral("post") : QStringLiteral("short")},
                                      {QStringLiteral("content"), item}});
        }
    }
    std::vector<JsonValue> sorted(entries.begin(), entries.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const JsonValue& a, const JsonValue& b) {
        return a[u"content"][u"created_at"].toString() > b[u"content"][u"created_at"].toString();
    });
    const qsizetype total = qsizetype(sorted.size());
    const qsizetype limit = std::clamp<qsizetype>(query.queryItemValue(QStringLiteral("limit")).toLongLong(), 1, 100);
    const qsizetype offset = std::clamp<qsizetype>(query.queryItemValue(QStringLiteral("offset")).toLongLong(), 0, total);
    const qsizetype end = std::min(total, offset + limit);
    return JsonObject{{QStringLiteral("results"),
                       JsonArray(std::vector<JsonValue>(sorted.begin() + offset, sorted.begin() + end))},
                      {QStringLiteral("offset"), qint64(offset)},
                      {QStringLiteral("next_offset"), qint64(end)},
                      {QStringLiteral("total_count"), qint64(total)},
                      {QStringLiteral("has_more"), end < total}};
}

void addVeskContentEndpoints(ApiRouter& router, SandboxContext& context)
{
    router.add("GET", QStringLiteral("/vesks/*/feed/"), Access::Content, [&context](ApiCall& call) {
        knownVesk(context.store.content(), call.params.value(0));
        return jsonResponse(200, JsonObject{{QStringLiteral("posts"),
                                             veskPublications(context.store.content(), u"posts", call.params.value(0))}});
    });
    router.add("GET", QStringLiteral("/vesks/*/clips/"), Access::Content, [&context](ApiCall& call) {
        knownVesk(context.store.content(), call.params.value(0));
        return jsonResponse(200, JsonObject{{QStringLiteral("clips"),
                                             veskPublications(context.store.content(), u"clips", call.params.value(0))}});
    });
    router.add("GET", QStringLiteral("/social/vesks/*/timeline/"), Access::Content, [&context](ApiCall& call) {
        knownVesk(context.store.content(), call.params.value(0));
        return jsonResponse(200, timelinePage(context.store.content(), call.params.value(0), call.query));
    });
    router.add("GET", QStringLiteral("/vesks/*/stats/"), Access::Content, [&context](ApiCall& call) {
        const JsonObject& content = context.store.content();
        const JsonObject vesk = knownVesk(content, call.params.value(0));
        const qsizetype posts = veskPublications(content, u"posts", call.params.value(0)).size();
        const qsizetype clips = veskPublications(content, u"clips", call.params.value(0)).size();
        return jsonResponse(200, JsonObject{{QStringLiteral("stats"),
                                             JsonObject{{QStringLiteral("subscribers"), vesk.value(u"subscribers_count")},
                                                        {QStringLiteral("posts"), qint64(posts)},
                                                        {QStringLiteral("clips"), qint64(clips)}}}});
    });
    // The other posts of the same vesk.
    router.add("GET", QStringLiteral("/social/posts/*/similar/"), Access::Content, [&context](ApiCall& call) {
        const JsonArray posts = publications(context.store.content(), u"posts", false);
        const JsonObject post = byId(posts, call.params.value(0));
        if (post.isEmpty()) {
            throw ApiError{404, QStringLiteral("post_not_found")};
        }
        JsonArray similar;
        for (const JsonValue& other : posts) {
            if (other[u"id"] != post.value(u"id") && other[u"vesk"][u"id"] == post.value(u"vesk")[u"id"]) {
                similar.append(other);
            }
        }
        return jsonResponse(200, JsonObject{{QStringLiteral("results"), similar}});
    });
    router.add("GET", QStringLiteral("/social/vesks/*/reading-state/"), Access::Content, [&context](ApiCall& call) {
        const qsizetype total = timelinePage(context.store.content(), call.params.value(0), QUrlQuery())
                                    .value(u"total_count").toInt();
        return jsonResponse(200, JsonObject{{QStringLiteral("unread_count"), qint64(0)},
                                            {QStringLiteral("total_count"), qint64(total)}});
    });
    router.add("PATCH", QStringLiteral("/social/vesks/*/reading-state/"), Access::Content, [](ApiCall& call) {
        return jsonResponse(200, JsonObject{{QStringLiteral("latest_content_type"), call.body.value(u"resume_content_type")},
                                            {QStringLiteral("latest_content_id"), call.body.value(u"resume_content_id")},
                                            {QStringLiteral("unread_count"), qint64(0)}});
    });
    router.add("PATCH", QStringLiteral("/social/posts/*/reading-progress/"), Access::Content,
               [](ApiCall&) { return jsonResponse(200, JsonObject{}); });
    router.add("POST", QStringLiteral("/video/*/progress/"), Access::Content,
               [](ApiCall&) { return jsonResponse(200, JsonObject{}); });
    // The channel's video releases, of one vesk when it is named.
    router.add("GET", QStringLiteral("/social/channel/"), Access::Content, [&context](ApiCall& call) {
        const QString veskId = call.query.queryItemValue(QStringLiteral("vesk_id"), QUrl::FullyDecoded);
        JsonArray results;
        for (const JsonValue& item : publications(context.store.content(), u"channel_posts", false)) {
            if (veskId.isEmpty() || item[u"vesk"][u"id"].toString() == veskId) {
                results.append(item);
            }
        }
        return jsonResponse(200, JsonObject{{QStringLiteral("results"), results}});
    });
    // The demo has no drops or live streams yet.
    for (const QString& path : {QStringLiteral("/social/drops/"), QStringLiteral("/live/streams/")}) {
        router.add("GET", path, Access::Content, [](ApiCall&) {
            return jsonResponse(200, JsonObject{{QStringLiteral("results"), JsonArray()}});
        });
    }
}

} // namespace

void addContentEndpoints(ApiRouter& router, SandboxContext& context)
{
    router.add("GET", QStringLiteral("/feed/"), Access::Content, [&context](ApiCall&) {
        return jsonResponse(200, JsonObject{{QStringLiteral("posts"), publications(context.store.content(), u"posts", true)},
                                            {QStringLiteral("short_reposts"), JsonArray()},
                                            {QStringLiteral("recent_unseen_hours"), qint64(48)}});
    });

    // People search (scope "users") finds the demo people whose username or
    // name holds the query; "media" is the catalog; other scopes list the
    // discovery posts.
    router.add("GET", QStringLiteral("/social/discover/"), Access::Content, [&context](ApiCall& call) {
        const JsonObject& content = context.store.content();
        const QString scope = call.query.queryItemValue(QStringLiteral("scope"));
        if (scope == u"users") {
            return jsonResponse(200, JsonObject{{QStringLiteral("results"),
                                                 matchingPeople(content,
                                                                call.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
                                                                call.query.queryItemValue(QStringLiteral("limit")).toInt())}});
        }
        if (scope != u"media") {
            return jsonResponse(200, JsonObject{{QStringLiteral("results"), publications(content, u"posts", false)}});
        }
        // The catalog: one page of everything, a tail page empty.
        const bool tail = call.query.hasQueryItem(QStringLiteral("catalog_tail"));
        return jsonResponse(200, JsonObject{{QStringLiteral("results"),
                                             JsonObject{{QStringLiteral("posts"), tail ? JsonArray() : publications(content, u"posts", false)},
                                                        {QStringLiteral("shorts"), tail ? JsonArray() : publications(content, u"clips", false)}}},
                                            {QStringLiteral("next_cursors"), JsonObject{}}});
    });

    router.add("GET", QStringLiteral("/social/shorts/feed/"), Access::Content, [&context](ApiCall& call) {
        const QString mode = call.query.queryItemValue(QStringLiteral("mode"));
        if (mode != u"for_you" && mode != u"following") {
            throw ApiError{400, QStringLiteral("invalid_mode")};
        }
        return jsonResponse(200, JsonObject{{QStringLiteral("results"),
                                             publications(context.store.content(), u"clips", mode == u"following")}});
    });

    // The creator side of the demo account: its statistics, its studio and
    // one advertising offer.
    router.add("GET", QStringLiteral("/social/insights/"), Access::Content, [&context](ApiCall&) {
        const JsonObject& content = context.store.content();
        return jsonResponse(200, JsonObject{{QStringLiteral("summary"),
                                             JsonObject{{QStringLiteral("followers"), qint64(12480)},
                                                        {QStringLiteral("posts"), content.value(u"posts").toArray().size()},
                                                        {QStringLiteral("stories"), content.value(u"stories").toArray().size()},
                                                        {QStringLiteral("shorts"), content.value(u"clips").toArray().size()}}},
                                            {QStringLiteral("recent"), JsonObject{{QStringLiteral("followers_gained"), qint64(86)}}}});
    });

    router.add("GET", QStringLiteral("/social/creator/studio/"), Access::Content, [](ApiCall&) {
        return jsonResponse(200, JsonObject{{QStringLiteral("title"), QStringLiteral("Студия автора")},
                                            {QStringLiteral("tips"), JsonArray{QStringLiteral("Публикуйте клипы по вечерам — их смотрят чаще.")}}});
    });

    addVeskContentEndpoints(router, context);

    router.add("GET", QStringLiteral("/social/ads/creator/"), Access::Content, [](ApiCall&) {
        const JsonObject offer{{QStringLiteral("id"), QStringLiteral("offer-1")},
                               {QStringLiteral("title"), QStringLiteral("Продвижение клипа на неделю")},
                               {QStringLiteral("price_stars"), qint64(150)}};
        return jsonResponse(200, JsonObject{{QStringLiteral("balance"),
                                             JsonObject{{QStringLiteral("available"), JsonObject{{QStringLiteral("stars"), qint64(320)}}}}},
                                            {QStringLiteral("offers"), JsonArray{offer}},
                                            {QStringLiteral("deals"), JsonArray()}});
    });
}

} // namespace vesk::sandbox
