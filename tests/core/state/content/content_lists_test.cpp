#include "core/json/json_parser.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_recommendability.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

ShortItem clip(const QString& id, const QString& cover = {}, const QString& video = {}, qint64 likes = 0,
               const QString& title = {}, const QString& repostId = {})
{
    ShortItem::Fields f;
    f.id = id;
    f.coverUrl = cover;
    f.videoUrl = video;
    f.likes = likes;
    f.title = title;
    f.repostId = repostId;
    return ShortItem(f);
}

PostItem post(const QString& id, const QString& repostId = {}, qint64 createdSeconds = 0, qint64 likes = 0)
{
    PostItem::Fields f;
    f.id = id;
    f.repostId = repostId;
    f.createdAt = Instant::fromSeconds(createdSeconds);
    f.likes = likes;
    return PostItem(f);
}

VeskItem vesk(const QString& slug, const QString& title, const QString& visibility = {})
{
    VeskItem::Fields f;
    f.id = slug;
    f.slug = slug;
    f.title = title;
    f.visibility = visibility;
    return VeskItem(f);
}

JsonObject object(const char* json)
{
    return parseJson(QByteArray(json)).toObject();
}

TEST(ContentListsTest, ClipMergeKeepsOnePerKeyAndChoosesTheCompleteCopy)
{
    struct Case {
        QString name;
        QList<ShortItem> input;
        QStringList ids;
        QList<qint64> likes;
        QStringList covers;
        QStringList titles;
    };
    const QList<Case> cases = {
        {u"empty ids dropped"_s, {clip({}), clip(u"a"_s), clip({})}, {u"a"_s}, {0}, {u""_s}, {u""_s}},
        // Equal score and preview status: the later copy, unchanged.
        {u"tie goes to later"_s, {clip(u"a"_s, u"c1"_s, {}, 5, u"first"_s), clip(u"a"_s, u"c2"_s, {}, 9, u"second"_s)}, {u"a"_s}, {9}, {u"c2"_s}, {u"second"_s}},
        // The copy with a cover beats the richer copy without preview media
        // and takes its counters when it came first.
        {u"preview beats richer, earlier"_s, {clip(u"a"_s, u"cover"_s, {}, 1), clip(u"a"_s, {}, {}, 42, u"rich title"_s)},
         {u"a"_s}, {42}, {u"cover"_s}, {u"rich title"_s}},
        {u"preview beats richer, later"_s, {clip(u"a"_s, {}, {}, 42, u"rich title"_s), clip(u"a"_s, u"cover"_s, {}, 1)},
         {u"a"_s}, {1}, {u"cover"_s}, {u""_s}},
        // A lower score met later: the earlier copy keeps its media, takes
        // the fresh counters; an empty fresh title keeps the kept one.
        {u"higher score kept"_s, {clip(u"a"_s, u"c"_s, u"v.mp4"_s, 1, u"old"_s), clip(u"a"_s, u"c2"_s, {}, 7, u""_s)}, {u"a"_s}, {7}, {u"c"_s},
         {u"old"_s}},
        {u"first-seen order"_s, {clip(u"b"_s), clip(u"a"_s), clip(u"b"_s, u"c"_s)}, {u"b"_s, u"a"_s}, {0, 0}, {u"c"_s, u""_s}, {u""_s, u""_s}},
        // Reposts of one clip by two ids are one publication per repost.
        {u"repost keys"_s, {clip(u"a"_s, {}, {}, 0, {}, u"r:1"_s), clip(u"a"_s, {}, {}, 0, {}, u"x:1"_s), clip(u"a"_s)},
         {u"a"_s, u"a"_s}, {0, 0}, {u""_s, u""_s}, {u""_s, u""_s}},
    };
    for (const Case& c : cases) {
        const QList<ShortItem> merged = mergeShortLists(c.input);
        QStringList ids, covers, titles;
        QList<qint64> likes;
        for (const ShortItem& s : merged) {
            ids << s.id();
            likes << s.likes();
            covers << s.coverUrl();
            titles << s.title();
        }
        EXPECT_EQ(ids, c.ids) << c.name.toStdString();
        EXPECT_EQ(likes, c.likes) << c.name.toStdString();
        EXPECT_EQ(covers, c.covers) << c.name.toStdString();
        EXPECT_EQ(titles, c.titles) << c.name.toStdString();
    }
}

TEST(ContentListsTest, PostMergeKeysAndOrder)
{
    // Two reposts by different ids and the original stay three; a whole
    // repost id is the key, not its last part.
    const QList<PostItem> input = {post(u"p"_s, u"u1:r"_s), post(u"p"_s, u"u2:r"_s), post(u"p"_s), post(u"p"_s, u"u1:r"_s, 0, 5),
                                   post(u"q"_s, {}, 50), post({}, {}, 99)};
    const QList<PostItem> ranked = mergeRankedPostLists(input);
    QStringList keys;
    for (const PostItem& p : ranked) {
        keys << postMergeKey(p);
    }
    EXPECT_EQ(keys, (QStringList{u"post-repost:u1:r"_s, u"post-repost:u2:r"_s, u"post:p"_s, u"post:q"_s}));
    EXPECT_EQ(ranked[0].likes(), 5);

    const QList<PostItem> newest = mergePostLists({post(u"old"_s, {}, 10), post(u"new"_s, {}, 30), post(u"mid"_s, {}, 20)});
    ASSERT_EQ(newest.size(), 3);
    EXPECT_EQ(newest[0].id(), u"new"_s);
    EXPECT_EQ(newest[1].id(), u"mid"_s);
    EXPECT_EQ(newest[2].id(), u"old"_s);
}

TEST(ContentListsTest, PostFreshEngagementRules)
{
    PostItem::Fields keptFields;
    keptFields.id = u"p"_s;
    keptFields.mediaUrl = u"m.jpg"_s;
    keptFields.title = u"kept"_s;
    keptFields.linkAttachment = PostLinkAttachment(u"https://kept"_s);
    keptFields.isAd = true;
    keptFields.recommendationPolicyVersion = 3;
    keptFields.recommendationRequestId = u"req-old"_s;
    PostItem::Fields freshFields;
    freshFields.id = u"p"_s;
    freshFields.likes = 11;
    freshFields.pinned = true;
    freshFields.title = u"  "_s;
    freshFields.text = u"fresh text"_s;
    freshFields.linkAttachment = PostLinkAttachment(u" "_s);
    freshFields.recommendationPosition = 4;
    const PostItem merged = preferCompletePost(PostItem(keptFields), PostItem(freshFields));
    EXPECT_EQ(merged.mediaUrl(), u"m.jpg"_s);
    EXPECT_EQ(merged.likes(), 11);
    EXPECT_TRUE(merged.pinned());
    EXPECT_EQ(merged.title(), u"kept"_s);
    EXPECT_EQ(merged.text(), u"fresh text"_s);
    EXPECT_EQ(merged.linkAttachment().url(), u"https://kept"_s);
    EXPECT_TRUE(merged.isAd());
    EXPECT_EQ(merged.recommendationPolicyVersion(), 3);
    EXPECT_EQ(merged.recommendationRequestId(), u"req-old"_s);
    EXPECT_EQ(merged.recommendationPosition(), 4);
}

TEST(ContentListsTest, ScoresFollowTheirWeights)
{
    ShortItem::Fields s;
    s.id = u"s"_s;
    s.videoUrl = u"v"_s;
    s.playbackVariants = {PlaybackVariant::automatic(u"h"_s)};
    s.coverUrl = u"c"_s;
    s.vesk = vesk(u"v"_s, u"V"_s);
    s.title = u"t"_s;
    s.shareUrl = u"u"_s;
    EXPECT_EQ(shortCompletenessScore(ShortItem(s)), 41);
    EXPECT_EQ(shortCompletenessScore(ShortItem()), 0);

    PostItem::Fields p;
    p.id = u"p"_s;
    p.mediaUrl = u"m"_s;
    p.mediaUrls = {u"a"_s, u" "_s, u"b"_s};
    p.title = u"t"_s;
    p.text = u"x"_s;
    p.linkAttachment = PostLinkAttachment(u"l"_s);
    EXPECT_EQ(postCompletenessScore(PostItem(p)), 10 + 12 + 2 + 2 + 1);
    EXPECT_FALSE(postHasPreviewMedia(post(u"p"_s)));
    p.mediaUrl.clear();
    p.mediaUrls = {u" "_s, u"x"_s};
    EXPECT_TRUE(postHasPreviewMedia(PostItem(p)));
}

TEST(ContentListsTest, VeskMergeByTimeThenRightsThenScore)
{
    VeskItem::Fields rich;
    rich.id = u"v"_s;
    rich.avatarUrl = u"a"_s;
    rich.coverUrl = u"c"_s;
    rich.description = u"d"_s;
    rich.subscribers = 5;
    rich.verified = true;
    VeskItem::Fields dated;
    dated.id = u"v"_s;
    dated.title = u"Dated"_s;
    dated.updatedAt = Instant::fromSeconds(100);

    // A dated copy beats a richer undated one, and is filled from it; the
    // dated copy's verified flag holds.
    for (const bool datedFirst : {true, false}) {
        const VeskItem merged = datedFirst ? preferCompleteVesk(VeskItem(dated), VeskItem(rich))
                                           : preferCompleteVesk(VeskItem(rich), VeskItem(dated));
        EXPECT_EQ(merged.title(), u"Dated"_s);
        EXPECT_EQ(merged.avatarUrl(), u"a"_s);
        EXPECT_EQ(merged.description(), u"d"_s);
        EXPECT_EQ(merged.subscribers(), 0);
        EXPECT_FALSE(merged.verified());
    }
    // Both dated: the later time wins.
    VeskItem::Fields newer = dated;
    newer.title = u"Newer"_s;
    newer.updatedAt = Instant::fromSeconds(200);
    EXPECT_EQ(preferCompleteVesk(VeskItem(newer), VeskItem(dated)).title(), u"Newer"_s);
    // Undated: verified when either is.
    VeskItem::Fields plain;
    plain.id = u"v"_s;
    plain.subscribers = 0;
    const VeskItem undated = preferCompleteVesk(VeskItem(rich), VeskItem(plain));
    EXPECT_TRUE(undated.verified());
    EXPECT_EQ(undated.avatarUrl(), u"a"_s);
    // A manageable copy beats one that is not.
    VeskItem::Fields managed;
    managed.id = u"v"_s;
    managed.viewerRole = u"owner"_s;
    managed.viewerPermissions = {u"can_create_posts"_s};
    const VeskItem owned = VeskItem(managed);
    if (owned.canManage()) {
        EXPECT_EQ(preferCompleteVesk(VeskItem(rich), owned).viewerRole(), u"owner"_s);
    }
    // Absent sides.
    const VeskItem one = VeskItem(rich);
    EXPECT_EQ(mergeOptionalVesk(nullptr, &one), one);
    EXPECT_EQ(mergeOptionalVesk(&one, nullptr), one);
    EXPECT_FALSE(mergeOptionalVesk(nullptr, nullptr).has_value());
}

TEST(ContentListsTest, FallbackVesks)
{
    const VeskItem noId = vesk({}, u"Без id"_s);
    const VeskItem fallback = vesk(u"f"_s, u"Фолбэк"_s);
    EXPECT_EQ(shortWithFallbackVesk(clip(u"a"_s), &noId).vesk(), nullptr);
    EXPECT_EQ(shortWithFallbackVesk(clip(u"a"_s), nullptr).vesk(), nullptr);
    ASSERT_NE(shortWithFallbackVesk(clip(u"a"_s), &fallback).vesk(), nullptr);
    // The post form has no id test.
    ASSERT_NE(postWithFallbackVesk(post(u"p"_s), &noId).vesk(), nullptr);
}

TEST(ContentListsTest, QaTextIsASubstringTest)
{
    struct Case {
        QString text;
        bool qa;
    };
    const Case cases[] = {
        {u""_s, false},           {u"   "_s, false},          {u"Smokehouse"_s, true}, {u"QA_bot"_s, true},  {u"qa tester"_s, true},
        {u"qatar"_s, false},      {u"Обычный веск"_s, false}, {u"VESKDM"_s, true},     {u"mobileQA"_s, true}, {u"codex_smoke"_s, true},
        {u"creator feed post"_s, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLegacyQaText(c.text), c.qa) << c.text.toStdString();
    }
}

TEST(ContentListsTest, RecommendabilityTable)
{
    struct Case {
        QString name;
        VeskItem vesk;
        bool recommendable;
    };
    const Case cases[] = {
        {u"plain"_s, vesk(u"news"_s, u"Новости"_s), true},
        {u"archive slug"_s, vesk(u"archive_2020"_s, u"Новости"_s), false},
        {u"pulse lab slug"_s, vesk(u"my_pulse_lab"_s, u"Новости"_s), false},
        {u"archive title"_s, vesk(u"x"_s, u"Мой Архивный веск"_s), false},
        {u"smoke vesk title"_s, vesk(u"x"_s, u"Smoke Vesk"_s), false},
        {u"qa title"_s, vesk(u"x"_s, u"qa_channel"_s), false},
        {u"private"_s, vesk(u"x"_s, u"Y"_s, u"Private"_s), false},
        {u"hidden"_s, vesk(u"x"_s, u"Y"_s, u"hidden"_s), false},
        {u"draft"_s, vesk(u"x"_s, u"Y"_s, u"draft"_s), false},
        {u"public"_s, vesk(u"x"_s, u"Y"_s, u"public"_s), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isRecommendableVesk(c.vesk), c.recommendable) << c.name.toStdString();
    }

    // A clip without a vesk is never recommendable, whatever its author.
    EXPECT_FALSE(isRecommendableShort(clip(u"a"_s)));
    ShortItem::Fields s;
    s.id = u"a"_s;
    s.vesk = vesk(u"news"_s, u"Новости"_s);
    EXPECT_TRUE(isRecommendableShort(ShortItem(s)));

    struct UserCase {
        QString username;
        QString displayName;
        bool qa;
    };
    const UserCase users[] = {
        {u"anna"_s, u"Анна"_s, false}, {u"xmobileqay"_s, u""_s, true}, {u"anna"_s, u"Dovi"_s, true},
        {u"anna"_s, u"Dovi K"_s, false}, {u"dovi_wave1"_s, u""_s, true}, {u"smoketest"_s, u""_s, true},
    };
    for (const UserCase& u : users) {
        TolvaneUser::Fields f;
        f.username = u.username;
        f.displayName = u.displayName;
        EXPECT_EQ(isLegacyQaContent(TolvaneUser(f)), u.qa) << u.username.toStdString();
    }
}

TEST(ContentListsTest, PublicPayloadTable)
{
    struct Case {
        const char* json;
        bool isPublic;
    };
    const Case cases[] = {
        {R"({})", true},
        {R"({"audience":"Subscribers"})", false},
        {R"({"audience":"  "})", true},
        {R"({"access_level":null,"visibility":"public"})", true},
        {R"({"access_level":"paid"})", false},
        {R"({"post":{"visibility":"club"}})", false},
        {R"({"clip":{"access_mode":"members"}})", false},
        {R"({"is_locked":"yes"})", false},
        {R"({"locked":0})", true},
        {R"({"viewer":{"is_locked":true}})", false},
        {R"({"viewer":{}})", true},
        {R"({"viewer":{"can_view":"no"}})", false},
        {R"({"viewer":{"can_view":"maybe"}})", true},
        {R"({"viewer":"text"})", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPublicContentPayload(object(c.json)), c.isPublic) << c.json;
    }
    EXPECT_EQ(payloadText(JsonValue()), u"public"_s);
    EXPECT_EQ(payloadText(JsonValue(u" x "_s)), u"x"_s);
}

TEST(ContentListsTest, UnwrapTable)
{
    const JsonObject wrapped = object(R"({"post":{"id":"p"},"short":{"id":"s"}})");
    EXPECT_EQ(unwrapPost(wrapped).value(u"id").toString(), u"p"_s);
    EXPECT_EQ(unwrapShort(wrapped).value(u"id").toString(), u"s"_s);
    EXPECT_EQ(contentPayload(wrapped).value(u"id").toString(), u"p"_s);
    // "short" present but not an object: the payload itself.
    const JsonObject textShort = object(R"({"id":"top","short":"x","clip":{"id":"c"}})");
    EXPECT_EQ(unwrapShort(textShort).value(u"id").toString(), u"top"_s);
    EXPECT_EQ(unwrapShort(object(R"({"video":{"id":"v"}})")).value(u"id").toString(), u"v"_s);
    EXPECT_EQ(unwrapPost(object(R"({"id":"top","post":[1]})")).value(u"id").toString(), u"top"_s);
}

TEST(ContentListsTest, RecommendationEnvelope)
{
    const JsonObject bare = withRecommendationEnvelope(object(R"({"id":"a"})"), {}, u"home"_s);
    EXPECT_FALSE(bare.contains(u"recommendation_request_id"));
    EXPECT_FALSE(bare.value(u"recommendation").toObject().contains(u"request_id"));
    EXPECT_FALSE(bare.contains(u"recommendation_policy_version"));
    EXPECT_EQ(bare.value(u"recommendation_surface").toString(), u"home"_s);
    EXPECT_EQ(bare.value(u"recommendation").toObject().value(u"surface").toString(), u"home"_s);

    const JsonObject item = object(R"({"id":"a","recommendation_request_id":" r-item ","recommendation":{"source":"x"}})");
    const JsonObject page = object(R"({"recommendation_request_id":"r-page","policy_version":7})");
    const JsonObject wrapped = withRecommendationEnvelope(item, page, u"clips"_s);
    EXPECT_EQ(wrapped.value(u"recommendation_request_id").toString(), u"r-item"_s);
    EXPECT_EQ(wrapped.value(u"recommendation_policy_version").toInt(), 7);
    const JsonObject r = wrapped.value(u"recommendation").toObject();
    EXPECT_EQ(r.value(u"request_id").toString(), u"r-item"_s);
    EXPECT_EQ(r.value(u"source").toString(), u"x"_s);
    EXPECT_EQ(r.value(u"policy_version").toInt(), 7);
    // The inputs stay as they were.
    EXPECT_FALSE(item.value(u"recommendation").toObject().contains(u"surface"));
}

TEST(ContentListsTest, StringListsAndFind)
{
    EXPECT_TRUE(stateStringList(JsonValue(u"a"_s)).isEmpty());
    EXPECT_TRUE(stateStringList(JsonValue(3)).isEmpty());
    EXPECT_TRUE(stateStringList(JsonValue(JsonObject())).isEmpty());
    EXPECT_EQ(stateStringList(parseJson(QByteArray(R"([" a ","",3])"))), (QStringList{u"a"_s, u"3"_s}));

    const QList<PostItem> posts = {post(u"a"_s), post(u"b"_s, u"r"_s), post(u"b"_s)};
    ASSERT_NE(findPost(posts, u"b"_s), nullptr);
    EXPECT_EQ(findPost(posts, u"b"_s)->repostId(), u"r"_s);
    EXPECT_EQ(findPost(posts, u"z"_s), nullptr);
}

} // namespace
} // namespace vesk
