// The home feed, the discovery posts and the clip feeds over the demo
// content, each publication with its author and its vesk as the client reads
// them, and the creator's statistics, studio and advertising offers.
#include "tools/sandbox/api_router.h"
#include "tools/sandbox/endpoints.h"
#include "tools/sandbox/sandbox_context.h"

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

} // namespace

void addContentEndpoints(ApiRouter& router, SandboxContext& context)
{
    router.add("GET", QStringLiteral("/feed/"), Access::Content, [&context](ApiCall&) {
        return jsonResponse(200, JsonObject{{QStringLiteral("posts"), publications(context.store.content(), u"posts", true)},
                                            {QStringLiteral("short_reposts"), JsonArray()},
                                            {QStringLiteral("recent_unseen_hours"), qint64(48)}});
    });

    router.add("GET", QStringLiteral("/social/discover/"), Access::Content, [&context](ApiCall&) {
        return jsonResponse(200, JsonObject{{QStringLiteral("results"), publications(context.store.content(), u"posts", false)}});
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
