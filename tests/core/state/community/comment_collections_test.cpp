#include "core/state/account_reset_step.h"
#include "core/state/community/content_comments_state.h"
#include "core/state/community/neutral_app_state_community.h"
#include "tests/support/core/fake_state_host.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

CommentItem comment(const QString& id, const QString& authorId, std::vector<CommentItem> replies = {})
{
    CommentItem::Fields f;
    f.id = id;
    f.author = makeUser(authorId, QStringLiteral("u") + authorId);
    f.repliesCount = qint64(replies.size()) + 5; // more than loaded
    f.replies = std::move(replies);
    return CommentItem(f);
}

QStringList idsOf(const QList<CommentItem>& comments)
{
    QStringList ids;
    for (const CommentItem& item : comments) {
        ids.append(item.id());
    }
    return ids;
}

QStringList idsOf(const std::vector<CommentItem>& comments)
{
    return idsOf(QList<CommentItem>(comments.begin(), comments.end()));
}

AppStateCommunity::CommentTransform removingId(const QString& id)
{
    return [id](const QList<CommentItem>& comments) {
        return withoutComments(comments, [&id](const CommentItem& item) { return item.id() == id; });
    };
}

TEST(CommentCollectionPathTest, KindsAndIdsGiveOneEncodedPath)
{
    struct Case {
        const char* kind;
        QString id;
        QString path;
    };
    const Case cases[] = {
        {"post", QStringLiteral("p1"), QStringLiteral("/social/posts/p1/comments/")},
        {"short", QStringLiteral("s1"), QStringLiteral("/social/shorts/s1/comments/")},
        {"post_repost", QStringLiteral("r1"), QStringLiteral("/social/post-reposts/r1/comments/")},
        {"short_repost", QStringLiteral("r2"), QStringLiteral("/social/short-reposts/r2/comments/")},
        {"story", QStringLiteral("x"), QStringLiteral("/social/posts/x/comments/")},
        {"post", QStringLiteral("a/b?c"), QStringLiteral("/social/posts/a%2Fb%3Fc/comments/")},
        {"short", QStringLiteral(".."), QString()},
        {"post", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(commentCollectionPath(QString::fromLatin1(c.kind), c.id), c.path);
    }
}

TEST(CommentFiltersTest, RemovingACommentAtAnyDepthRecountsOnlyTheRepliesThatLostOne)
{
    const CommentItem untouched = comment(QStringLiteral("a"), QStringLiteral("1"), {comment(QStringLiteral("a1"), QStringLiteral("1"))});
    const CommentItem deep = comment(
        QStringLiteral("b"), QStringLiteral("1"),
        {comment(QStringLiteral("b1"), QStringLiteral("1"), {comment(QStringLiteral("gone"), QStringLiteral("2")),
                                                             comment(QStringLiteral("b1b"), QStringLiteral("1"))}),
         comment(QStringLiteral("b2"), QStringLiteral("1"))});
    const QList<CommentItem> list = {untouched, deep};
    EXPECT_EQ(commentIds(list), QSet<QString>({QStringLiteral("a"), QStringLiteral("a1"), QStringLiteral("b"),
                                               QStringLiteral("b1"), QStringLiteral("gone"), QStringLiteral("b1b"),
                                               QStringLiteral("b2")}));

    const QList<CommentItem> kept = removingId(QStringLiteral("gone"))(list);
    ASSERT_EQ(idsOf(kept), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(kept[0], untouched);
    // The parent keeps its count: only the reply that lost one is recounted.
    EXPECT_EQ(kept[1].repliesCount(), deep.repliesCount());
    const CommentItem& b1 = kept[1].replies()[0];
    EXPECT_EQ(idsOf(b1.replies()), QStringList({QStringLiteral("b1b")}));
    EXPECT_EQ(b1.repliesCount(), 1);
    EXPECT_EQ(kept[1].replies()[1], deep.replies()[1]);

    EXPECT_EQ(removingId(QStringLiteral("a"))(list), QList<CommentItem>({deep}));
    EXPECT_EQ(removingId(QStringLiteral("none"))(list), list);
}

class CommentCollectionsTest : public ::testing::Test {
protected:
    void SetUp() override { host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me"))); }

    CommentCollections::Collection add(const QString& path, QList<CommentItem> comments)
    {
        auto collection = std::make_shared<ContentCommentsState>();
        collection->boundary = host.captureAccountBoundary();
        collection->path = path;
        collection->comments = std::move(comments);
        collection->status = QStringLiteral("Не удалось загрузить комментарии");
        community.collections.put(collection);
        return collection;
    }

    FakeStateHost host;
    NeutralAppStateCommunity community{host};
};

TEST_F(CommentCollectionsTest, ATransformReachesTheCurrentCollectionsUnderItsPrefixAndOnlyWhereAnIdWent)
{
    const QString post = QStringLiteral("/social/posts/p1/comments/");
    const QString clip = QStringLiteral("/social/shorts/s1/comments/");
    const QString clipRepost = QStringLiteral("/social/short-reposts/s1/comments/");
    struct Case {
        const char* name;
        QString prefix;
        QString removedId;
        QStringList changed;
    };
    const Case cases[] = {
        {"a clip comment", QStringLiteral("/social/shorts/"), QStringLiteral("c1"), {clip}},
        {"any comment", QString(), QStringLiteral("c1"), {post, clip, clipRepost}},
        {"a prefix no collection has", QStringLiteral("/live/"), QStringLiteral("c1"), {}},
        {"an id no collection holds", QString(), QStringLiteral("zz"), {}},
        {"a reply", QStringLiteral("/social/short-reposts/"), QStringLiteral("c1r"), {clipRepost}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        community.collections.clear();
        const QList<CommentItem> same = {comment(QStringLiteral("c1"), QStringLiteral("1"), {comment(QStringLiteral("c1r"), QStringLiteral("2"))}),
                                         comment(QStringLiteral("c2"), QStringLiteral("1"))};
        for (const QString& path : {post, clip, clipRepost}) {
            add(path, same);
        }
        community.transformCommentCollections(removingId(c.removedId), {.collectionPrefix = c.prefix});
        for (const QString& path : {post, clip, clipRepost}) {
            SCOPED_TRACE(path.toStdString());
            const auto collection = community.collections.find(path);
            const bool changed = c.changed.contains(path);
            EXPECT_EQ(collection->revision, changed ? 1 : 0);
            EXPECT_EQ(collection->comments == same, !changed);
            EXPECT_EQ(collection->status.isEmpty(), changed);
            EXPECT_FALSE(commentIds(collection->comments).contains(changed ? c.removedId : QStringLiteral("-")));
        }
    }
}

TEST_F(CommentCollectionsTest, ABlockedAuthorIsRecordedOnceAndTheShownCommentsFollowTheActiveCollection)
{
    const QString shown = QStringLiteral("/social/posts/p1/comments/");
    const auto active = add(shown, {comment(QStringLiteral("c1"), QStringLiteral("42")), comment(QStringLiteral("c2"), QStringLiteral("1"))});
    const auto other = add(QStringLiteral("/social/posts/p2/comments/"), {comment(QStringLiteral("c3"), QStringLiteral("1"))});
    community.activeCommentCollectionPath = shown;
    community.activeComments = active->comments;
    const AppStateCommunity::CommentTransform withoutAuthor = [](const QList<CommentItem>& comments) {
        return withoutComments(comments, [](const CommentItem& item) { return item.author().id() == u"42"; });
    };
    community.transformCommentCollections(withoutAuthor, {.blockedAuthorId = QStringLiteral("42")});
    EXPECT_EQ(active->revision, 2) << "a new hidden author and a changed list";
    EXPECT_EQ(other->revision, 1) << "only the new hidden author";
    EXPECT_EQ(idsOf(community.comments()), QStringList({QStringLiteral("c2")}));
    community.transformCommentCollections(withoutAuthor, {.blockedAuthorId = QStringLiteral("42")});
    EXPECT_EQ(active->revision, 2);
    EXPECT_EQ(other->revision, 1);
    EXPECT_TRUE(other->hiddenAuthorIds.contains(QStringLiteral("42")));
}

TEST_F(CommentCollectionsTest, CollectionsOfAnotherAccountAreLeftAlone)
{
    const QString shown = QStringLiteral("/social/posts/p1/comments/");
    const auto stale = add(shown, {comment(QStringLiteral("c1"), QStringLiteral("1"))});
    community.activeCommentCollectionPath = shown;
    community.activeComments = {comment(QStringLiteral("mine"), QStringLiteral("1"))};
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    community.transformCommentCollections(removingId(QStringLiteral("c1")), {.blockedAuthorId = QStringLiteral("42")});
    EXPECT_EQ(stale->revision, 0);
    EXPECT_EQ(idsOf(stale->comments), QStringList({QStringLiteral("c1")}));
    EXPECT_TRUE(stale->hiddenAuthorIds.isEmpty());
    EXPECT_EQ(idsOf(community.comments()), QStringList({QStringLiteral("mine")})) << "not the stale collection's";
    // Unblocking reaches every collection, current or not.
    stale->hiddenAuthorIds.insert(QStringLiteral("42"));
    community.unblockCommentAuthor(QStringLiteral("42"));
    EXPECT_TRUE(stale->hiddenAuthorIds.isEmpty());
    EXPECT_EQ(stale->revision, 1);
}

TEST_F(CommentCollectionsTest, CollectionsKeepTheirPlaceWhenReplacedAndTheResetEmptiesThem)
{
    add(QStringLiteral("/a/"), {});
    add(QStringLiteral("/b/"), {});
    add(QStringLiteral("/c/"), {});
    community.collections.touch(QStringLiteral("/a/"));
    const auto replaced = add(QStringLiteral("/b/"), {});
    EXPECT_EQ(community.collections.paths(), QStringList({QStringLiteral("/b/"), QStringLiteral("/c/"), QStringLiteral("/a/")}));
    EXPECT_EQ(community.collections.find(QStringLiteral("/b/")), replaced);
    community.activeCommentCollectionPath = QStringLiteral("/b/");
    community.activeComments = {comment(QStringLiteral("c1"), QStringLiteral("1"))};
    community.resetAccountStep(AccountResetStep::Feeds);
    EXPECT_EQ(community.collections.size(), 3);
    community.resetAccountStep(AccountResetStep::CommentsAndChatLists);
    EXPECT_TRUE(community.commentCollections().isEmpty());
    EXPECT_TRUE(community.comments().isEmpty());
    EXPECT_TRUE(community.activeCommentCollectionPath.isEmpty());
}

} // namespace
} // namespace vesk::test
