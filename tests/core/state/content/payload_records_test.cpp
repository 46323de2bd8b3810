#include "core/json/json_parser.h"
#include "core/state/content/content_payload_records.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

VeskItem knownVesk(const QString& id, const QString& slug, const QString& visibility = {}, bool subscribed = false)
{
    VeskItem::Fields f;
    f.id = id;
    f.slug = slug;
    f.title = u"Веск "_s + slug;
    f.visibility = visibility;
    f.viewerSubscribed = subscribed;
    f.subscribers = 10;
    return VeskItem(f);
}

JsonObject payload(const char* json)
{
    return parseJson(QByteArray(json)).toObject();
}

TEST(PayloadRecordsTest, TheVeskOfAPayloadTable)
{
    const QList<VeskItem> known = {knownVesk(u"v1"_s, u"news"_s), knownVesk(u"v2"_s, u"club"_s, u"private"_s)};
    const VeskItem personal = [] {
        VeskItem::Fields f;
        f.id = u"me"_s;
        f.personalProfileFlag = true;
        f.personalProfileUsername = u"anna"_s;
        return VeskItem(f);
    }();
    const VeskItem fallback = knownVesk(u"f"_s, u"fallback"_s);
    const VeskItem privateFallback = knownVesk(u"pf"_s, u"secret"_s, u"private"_s);
    struct Case {
        const char* name;
        const char* json;
        const VeskItem* fallback;
        QString veskId; // empty: no vesk
    };
    const Case cases[] = {
        {"known by id", R"({"id":"p","vesk_id":"v1"})", nullptr, u"v1"_s},
        {"known by handle", R"({"id":"p","post":{"vesk_handle":"@@NEWS"}})", nullptr, u"v1"_s},
        {"known private by id", R"({"id":"p","vesk_id":"v2"})", &fallback, {}},
        {"embedded private stays as read", R"({"id":"p","vesk":{"id":"x","slug":"x","title":"X","visibility":"private"}})", nullptr, u"x"_s},
        {"embedded public", R"({"id":"p","channel":{"vesk":{"id":"e","slug":"e","title":"Е"}}})", nullptr, u"e"_s},
        {"personal page fallback", R"({"id":"p"})", &personal, u"me"_s},
        {"recommendable fallback", R"({"id":"p"})", &fallback, u"f"_s},
        {"private fallback", R"({"id":"p"})", &privateFallback, {}},
        {"nothing named", R"({"id":"p","vesk_slug":"  "})", nullptr, {}},
    };
    for (const Case& c : cases) {
        const PostItem post = postFromPayload(payload(c.json), c.fallback, known);
        EXPECT_EQ(post.vesk() ? post.vesk()->id() : QString(), c.veskId) << c.name;
    }
}

TEST(PayloadRecordsTest, ARepostKeepsTheSubscriptionTheStateHolds)
{
    const QList<VeskItem> known = {knownVesk(u"v1"_s, u"news"_s, {}, true)};
    const ShortItem clip = shortFromPayload(
        payload(R"({"short":{"id":"s","repost":{"id":"r"},"vesk":{"id":"v1","slug":"news","viewer_subscribed":false,"subscribers_count":0}}})"),
        nullptr, known);
    EXPECT_EQ(clip.repostId(), u"r"_s);
    ASSERT_NE(clip.vesk(), nullptr);
    EXPECT_TRUE(clip.vesk()->viewerSubscribed());
    EXPECT_EQ(clip.vesk()->subscribers(), 10);
}

} // namespace
} // namespace vesk
