#include "tests/core/state/content/content_fixture.h"

#include "core/json/json_parser.h"
#include "core/models/trash_item.h"
#include "core/state/community/neutral_app_state_community.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

PostItem deletablePost(const QString& id, const QByteArray& extra = {})
{
    return PostItem::fromJson(
        parseJson(QByteArray(R"({"id":")") + id.toUtf8() + R"(","text":"текст )" + id.toUtf8() + '"' + extra + "}")
            .toObject());
}

QList<PostItem> deletablePosts(const QStringList& ids)
{
    QList<PostItem> out;
    for (const QString& id : ids) {
        out << deletablePost(id);
    }
    return out;
}

class PostDeletionTest : public ContentFixture {
protected:
    void SetUp() override
    {
        ContentFixture::SetUp();
        // The service's trash restore, as AppState wires it: the marks and
        // the placement are lifted on success.
        content.setTrashRestorer([this](TrashItem item) -> QCoro::Task<bool> {
            restoredItems << item;
            if (trashAnswers) {
                content.liftPostDeletion(item.id());
            }
            co_return trashAnswers;
        });
        service.setFallback(ScriptedResponse::json(200, "{}"));
    }

    bool result(QCoro::Task<bool> task)
    {
        TaskProbe<bool> probe(std::move(task));
        EXPECT_TRUE(probe.wait());
        return probe.wait() && probe.value();
    }

    int deletesTo(const QString& path) const
    {
        int count = 0;
        for (const auto& request : service.requestsTo(path)) {
            count += request.method == "DELETE" ? 1 : 0;
        }
        return count;
    }

    QList<TrashItem> restoredItems;
    bool trashAnswers = true;
};

TEST_F(PostDeletionTest, AFailedDeletionPutsEveryCopyBackWhereItStood)
{
    content.setPosts(deletablePosts({u"a"_s, u"b"_s, u"c"_s, u"x"_s, u"d"_s}));
    content.setVeskPosts(deletablePosts({u"x"_s, u"e"_s}));
    service.enqueue("DELETE", u"/api/social/posts/x/"_s,
                    ScriptedResponse::held(ScriptedResponse::json(500, R"({"detail":"сбой"})")));
    TaskProbe<bool> done(content.deletePostPublication(deletablePost(u"x"_s)));
    EXPECT_EQ(postIds(content.posts()), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(postIds(content.veskPosts()), (QStringList{u"e"_s}));
    ASSERT_TRUE(service.waitForHeld(1));
    service.releaseHeld();
    ASSERT_TRUE(done.wait());
    EXPECT_FALSE(done.value());
    EXPECT_EQ(postIds(content.posts()), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"x"_s, u"d"_s}));
    EXPECT_EQ(postIds(content.veskPosts()), (QStringList{u"x"_s, u"e"_s}));
    EXPECT_TRUE(host.error().has_value());
    EXPECT_FALSE(content.deletedPostIds().contains(u"x"_s));
    EXPECT_FALSE(content.holdsPostPlacement(u"post:x"_s));
}

TEST_F(PostDeletionTest, ARefusedDeletionGoesToTheEndOfAShorterListAndIsNotDoubled)
{
    content.setPosts(deletablePosts({u"a"_s, u"b"_s, u"c"_s, u"x"_s}));
    content.setVeskPosts(deletablePosts({u"e"_s, u"x"_s}));
    service.enqueue("DELETE", u"/api/social/posts/x/"_s,
                    ScriptedResponse::held(ScriptedResponse::json(404, R"({"detail":"нет"})")));
    TaskProbe<bool> done(content.deletePostPublication(deletablePost(u"x"_s)));
    ASSERT_TRUE(service.waitForHeld(1));
    // Meanwhile one list shrank and a load brought the post back into the other.
    content.setPosts(deletablePosts({u"a"_s}));
    content.setVeskPosts(deletablePosts({u"x"_s, u"e"_s}));
    service.releaseHeld();
    ASSERT_TRUE(done.wait());
    EXPECT_FALSE(done.value());
    EXPECT_EQ(postIds(content.posts()), (QStringList{u"a"_s, u"x"_s}));
    EXPECT_EQ(postIds(content.veskPosts()), (QStringList{u"x"_s, u"e"_s}));
}

TEST_F(PostDeletionTest, ASecondDeletionJoinsTheFirstAndAConfirmedOneStaysOutOfLaterLoads)
{
    content.setPosts(deletablePosts({u"a"_s, u"x"_s}));
    service.enqueue("DELETE", u"/api/social/posts/x/"_s, ScriptedResponse::held(ScriptedResponse::json(204, "")));
    TaskProbe<bool> first(content.deletePostPublication(deletablePost(u"x"_s)));
    ASSERT_TRUE(service.waitForHeld(1));
    TaskProbe<bool> second(content.deletePostSelection(u"x"_s));
    // A load brings the post back while the request runs.
    content.setPosts(deletablePosts({u"x"_s, u"a"_s}));
    service.releaseHeld();
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    EXPECT_TRUE(first.value());
    EXPECT_TRUE(second.value());
    EXPECT_EQ(deletesTo(u"/api/social/posts/x/"_s), 1);
    EXPECT_EQ(postIds(content.posts()), (QStringList{u"a"_s}));
    EXPECT_TRUE(content.deletedPostIds().contains(u"x"_s));
    EXPECT_TRUE(content.holdsPostPlacement(u"post:x"_s));

    content.setPosts(deletablePosts({u"x"_s, u"a"_s}));
    content.pruneDeletedPostCopies();
    EXPECT_EQ(postIds(content.posts()), (QStringList{u"a"_s}));
}

TEST_F(PostDeletionTest, DeletingARepostPublicationLeavesThePostItself)
{
    const PostItem repost = deletablePost(u"p"_s, R"(,"repost_id":"vesk:12")");
    content.setPosts({deletablePost(u"p"_s), repost});
    content.setVeskPosts({repost, deletablePost(u"q"_s)});
    service.enqueue("DELETE", u"/api/social/post-reposts/12/"_s, ScriptedResponse::json(204, ""));
    EXPECT_TRUE(result(content.deletePostPublication(repost)));
    ASSERT_EQ(content.posts().size(), 1);
    EXPECT_TRUE(content.posts()[0].repostId().isEmpty());
    EXPECT_EQ(postIds(content.veskPosts()), (QStringList{u"q"_s}));
    EXPECT_TRUE(content.deletedPostKeys().contains(u"post-repost:vesk:12"_s));
    EXPECT_FALSE(content.deletedPostIds().contains(u"p"_s));
}

TEST_F(PostDeletionTest, LocalPostsAndRefusedIdsSendNothing)
{
    content.setPosts(deletablePosts({u"local-1"_s, u"a"_s}));
    EXPECT_TRUE(result(content.deletePostPublication(deletablePost(u"local-1"_s))));
    EXPECT_EQ(postIds(content.posts()), (QStringList{u"a"_s}));
    EXPECT_TRUE(content.deletedPostIds().contains(u"local-1"_s));

    content.setPosts(deletablePosts({u".."_s, u"a"_s}));
    EXPECT_FALSE(result(content.deletePostPublication(deletablePost(u".."_s))));
    EXPECT_EQ(postIds(content.posts()), (QStringList{u".."_s, u"a"_s}));
    EXPECT_TRUE(service.requests().isEmpty());

    host.signOut();
    EXPECT_FALSE(result(content.deletePostPublication(deletablePost(u"a"_s))));
    EXPECT_EQ(host.error(), std::optional(u"Войдите, чтобы удалять публикации."_s));
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(PostDeletionTest, AnUndoRestoresFromTheTrashToTheOldPlaces)
{
    content.setPosts(deletablePosts({u"a"_s, u"x"_s, u"b"_s}));
    content.setCatalogPosts(deletablePosts({u"x"_s}));
    service.enqueue("DELETE", u"/api/social/posts/x/"_s, ScriptedResponse::json(204, ""));
    ASSERT_TRUE(result(content.deletePostPublication(deletablePost(u"x"_s))));
    EXPECT_TRUE(result(content.restoreDeletedPost(deletablePost(u"x"_s))));
    ASSERT_EQ(restoredItems.size(), 1);
    EXPECT_EQ(restoredItems[0].type(), u"post"_s);
    EXPECT_EQ(restoredItems[0].id(), u"x"_s);
    EXPECT_EQ(restoredItems[0].title(), u"текст x"_s);
    EXPECT_TRUE(restoredItems[0].canRestore());
    EXPECT_EQ(postIds(content.posts()), (QStringList{u"a"_s, u"x"_s, u"b"_s}));
    EXPECT_EQ(postIds(content.catalogPosts()), (QStringList{u"x"_s}));
    EXPECT_FALSE(content.deletedPostIds().contains(u"x"_s));
    EXPECT_FALSE(content.holdsPostPlacement(u"post:x"_s));
}

TEST_F(PostDeletionTest, ARefusedTrashRestoreKeepsTheMarks)
{
    content.setPosts(deletablePosts({u"x"_s}));
    service.enqueue("DELETE", u"/api/social/posts/x/"_s, ScriptedResponse::json(204, ""));
    ASSERT_TRUE(result(content.deletePostPublication(deletablePost(u"x"_s))));
    trashAnswers = false;
    EXPECT_FALSE(result(content.restoreDeletedPost(deletablePost(u"x"_s))));
    EXPECT_TRUE(content.posts().isEmpty());
    EXPECT_TRUE(content.deletedPostIds().contains(u"x"_s));
    EXPECT_TRUE(content.holdsPostPlacement(u"post:x"_s));
}

TEST_F(PostDeletionTest, AnUndoAfterAnAccountSwitchIsRefused)
{
    content.setPosts(deletablePosts({u"x"_s}));
    service.enqueue("DELETE", u"/api/social/posts/x/"_s, ScriptedResponse::json(204, ""));
    ASSERT_TRUE(result(content.deletePostPublication(deletablePost(u"x"_s))));
    switchAccount();
    EXPECT_FALSE(result(content.restoreDeletedPost(deletablePost(u"x"_s))));
    EXPECT_TRUE(restoredItems.isEmpty());
    EXPECT_TRUE(content.posts().isEmpty());
}

TEST_F(PostDeletionTest, TheTrashRestoreLiftsTheMarksAndAppliesThePlacement)
{
    content.setPosts(deletablePosts({u"a"_s, u"x"_s}));
    service.enqueue("DELETE", u"/api/social/posts/x/"_s, ScriptedResponse::json(204, ""));
    ASSERT_TRUE(result(content.deletePostPublication(deletablePost(u"x"_s))));
    content.liftPostDeletion(u"x"_s);
    EXPECT_EQ(postIds(content.posts()), (QStringList{u"a"_s, u"x"_s}));
    EXPECT_FALSE(content.deletedPostIds().contains(u"x"_s));
    EXPECT_FALSE(content.holdsPostPlacement(u"post:x"_s));
}

TEST_F(PostDeletionTest, ADeletedPostLeavesTheOpenedPosts)
{
    NeutralAppStateCommunity community{host};
    content.setCommunity(&community);
    community.opened.insert(u"post:x"_s, deletablePost(u"x"_s));
    community.opened.insert(u"post:a"_s, deletablePost(u"a"_s));
    service.enqueue("DELETE", u"/api/social/posts/x/"_s, ScriptedResponse::json(204, ""));
    ASSERT_TRUE(result(content.deletePostPublication(deletablePost(u"x"_s))));
    content.pruneDeletedPostCopies();
    EXPECT_EQ(community.opened.keys(), (QList<QString>{u"post:a"_s}));
    content.setCommunity(nullptr);
}

ShortItem deletableClip(const QString& id, const QString& title = u"клип"_s, const QString& repostId = {})
{
    JsonObject json{{u"id"_s, id}, {u"title"_s, title}, {u"video_url"_s, u"https://media.example/v.mp4"_s}};
    if (!repostId.isEmpty()) {
        json.insert(u"repost_id"_s, repostId);
    }
    return ShortItem::fromJson(json);
}

QStringList deletableClipIds(const QList<ShortItem>& clips)
{
    QStringList ids;
    for (const ShortItem& clip : clips) {
        ids << clip.id();
    }
    return ids;
}

TEST_F(PostDeletionTest, AFailedClipDeletionPutsItBackAndAnUndoBringsTheFreshContent)
{
    const ShortItem x = deletableClip(u"x"_s);
    content.clipLists().shorts = QList<ShortItem>{deletableClip(u"a"_s), x};
    content.clipLists().catalogShorts = QList<ShortItem>{x};
    content.clipLists().rememberedShorts.insert(x.publicationKey(), x);
    service.enqueue("DELETE", u"/api/social/shorts/x/"_s,
                    ScriptedResponse::held(ScriptedResponse::json(500, R"({"detail":"сбой"})")));
    TaskProbe<bool> failed(content.deleteShortPublication(x));
    EXPECT_EQ(deletableClipIds(content.clips().shorts), (QStringList{u"a"_s}));
    EXPECT_TRUE(content.clips().catalogShorts.isEmpty());
    EXPECT_EQ(content.clips().rememberedShorts.find(x.publicationKey()), nullptr);
    ASSERT_TRUE(service.waitForHeld(1));
    service.releaseHeld();
    ASSERT_TRUE(failed.wait());
    EXPECT_FALSE(failed.value());
    EXPECT_EQ(deletableClipIds(content.clips().shorts), (QStringList{u"a"_s, u"x"_s}));
    EXPECT_EQ(deletableClipIds(content.clips().catalogShorts), (QStringList{u"x"_s}));
    EXPECT_NE(content.clips().rememberedShorts.find(x.publicationKey()), nullptr);

    service.enqueue("DELETE", u"/api/social/shorts/x/"_s, ScriptedResponse::json(204, ""));
    EXPECT_TRUE(result(content.deleteShortPublication(x)));
    EXPECT_TRUE(content.clips().deletedShortIds.contains(u"x"_s));
    EXPECT_TRUE(content.holdsShortPlacement(u"short:x"_s));
    EXPECT_TRUE(result(content.restoreDeletedShort(deletableClip(u"x"_s, u"новое название"_s))));
    ASSERT_EQ(restoredItems.size(), 1);
    EXPECT_EQ(restoredItems[0].type(), u"short"_s);
    EXPECT_EQ(deletableClipIds(content.clips().shorts), (QStringList{u"a"_s, u"x"_s}));
    EXPECT_EQ(content.clips().shorts[1].title(), u"новое название"_s);
    EXPECT_EQ(content.clips().catalogShorts[0].title(), u"новое название"_s);
    EXPECT_FALSE(content.clips().deletedShortIds.contains(u"x"_s));
    EXPECT_FALSE(content.holdsShortPlacement(u"short:x"_s));
}

TEST_F(PostDeletionTest, AClipRepostDeletionLeavesTheClipAndSignedOutDeletesSayNothing)
{
    const ShortItem repost = deletableClip(u"c"_s, u"клип"_s, u"vesk:21"_s);
    content.clipLists().shorts = QList<ShortItem>{deletableClip(u"c"_s), repost};
    service.enqueue("DELETE", u"/api/social/short-reposts/21/"_s, ScriptedResponse::json(204, ""));
    EXPECT_TRUE(result(content.deleteShortPublication(repost)));
    ASSERT_EQ(content.clips().shorts.size(), 1);
    EXPECT_TRUE(content.clips().shorts[0].repostId().isEmpty());
    EXPECT_TRUE(content.clips().deletedShortKeys.contains(repost.publicationKey()));

    host.signOut();
    EXPECT_FALSE(result(content.deleteShortPublication(content.clips().shorts[0])));
    EXPECT_EQ(content.clips().shorts.size(), 1);
    EXPECT_FALSE(host.error().has_value());
    EXPECT_TRUE(service.requestsTo(u"/api/social/shorts/c/"_s).isEmpty());
}

} // namespace
} // namespace vesk::test
