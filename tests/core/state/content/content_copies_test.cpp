#include "tests/core/state/content/content_fixture.h"

#include "core/json/json_parser.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

PostItem copyOf(const QString& id, const QString& repostId, qint64 likes, qint64 views, qint64 reposts)
{
    PostItem::Fields f;
    f.id = id;
    f.repostId = repostId;
    f.likes = likes;
    f.views = views;
    f.reposts = reposts;
    return PostItem(f);
}

class ContentCopiesTest : public ContentFixture {};

TEST_F(ContentCopiesTest, PostMetricsReachEveryCopyByItsRule)
{
    content.setVeskPosts({copyOf(u"p"_s, {}, 1, 10, 3), copyOf(u"p"_s, u"r1"_s, 2, 20, 0),
                          copyOf(u"p"_s, u"r2"_s, 4, 40, 0), copyOf(u"q"_s, {}, 7, 70, 7)});
    content.setCatalogPosts({copyOf(u"q"_s, {}, 7, 70, 7)});
    const quint64 catalogRevision = content.catalogPosts().revision();
    const int emitsBefore = host.emits;
    const JsonObject answer = parseJson(QByteArray(R"({"post":{"likes_count":"9","stats":{"views":90},
        "reposts":5,"is_liked":true,"viewer":{"is_saved":true}},"original_views":100,"pinned":"yes"})")).toObject();
    content.applyPostMetrics(u"p"_s, answer, u"r1"_s);

    struct Expected {
        qint64 likes, views, reposts;
        bool liked, saved;
    };
    const Expected expected[] = {
        {1, 100, 5, false, true}, // the post itself: original views and the repost count
        {9, 90, 0, true, true},   // the repost the answer is about
        {4, 40, 0, false, true},  // another repost keeps its counters
    };
    for (int i = 0; i < 3; ++i) {
        const PostItem& p = content.veskPosts()[i];
        EXPECT_EQ(p.likes(), expected[i].likes) << i;
        EXPECT_EQ(p.views(), expected[i].views) << i;
        EXPECT_EQ(p.reposts(), expected[i].reposts) << i;
        EXPECT_EQ(p.liked(), expected[i].liked) << i;
        EXPECT_EQ(p.saved(), expected[i].saved) << i;
        EXPECT_FALSE(p.pinned()) << i; // "yes" is no boolean
    }
    EXPECT_EQ(content.veskPosts()[3].likes(), 7);
    EXPECT_EQ(content.catalogPosts().revision(), catalogRevision);
    EXPECT_EQ(host.emits, emitsBefore + 1);
}

TEST_F(ContentCopiesTest, ClipMetricsKeepSavedAndMayLeaveLikes)
{
    ShortItem::Fields f;
    f.id = u"c"_s;
    f.likes = 3;
    f.saved = true;
    content.clipLists().shorts = {ShortItem(f)};
    content.clipLists().rememberedShorts.insert(u"short:c"_s, ShortItem(f));
    const JsonObject answer =
        parseJson(QByteArray(R"({"clip":{"likes":8,"views_count":50,"saved":false},"reposts":2})")).toObject();
    content.applyShortMetrics(u"c"_s, answer, {}, true, false);
    const ShortItem& clip = content.clipLists().shorts[0];
    EXPECT_EQ(clip.likes(), 3);
    EXPECT_EQ(clip.views(), 50);
    EXPECT_EQ(clip.reposts(), 2);
    EXPECT_TRUE(clip.liked());
    EXPECT_TRUE(clip.saved());
    EXPECT_EQ(content.clipLists().rememberedShorts.find(u"short:c"_s)->views(), 50);
}

} // namespace
} // namespace vesk::test
