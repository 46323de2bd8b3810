#include "tests/core/state/content/content_fixture.h"

#include "core/json/json_parser.h"
#include "core/state/community/neutral_app_state_community.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

PostItem post(const QString& id, const QString& repostId = {}, const QString& authorId = u"u1"_s)
{
    PostItem::Fields f;
    f.id = id;
    f.repostId = repostId;
    f.author = makeUser(authorId, u"author"_s + authorId);
    return PostItem(f);
}

CommentItem comment(const QString& id, const QString& authorId, std::vector<CommentItem> replies = {})
{
    CommentItem::Fields f;
    f.id = id;
    f.author = makeUser(authorId, u"author"_s + authorId);
    f.repliesCount = qint64(replies.size());
    f.replies = std::move(replies);
    return CommentItem(f);
}

QStringList commentIdsIn(const QList<CommentItem>& comments)
{
    QStringList ids = commentIds(comments).values();
    ids.sort();
    return ids;
}

class ReportedContentTest : public ContentFixture {
protected:
    QCoro::Task<bool> report(const QString& kind, const QString& id, const QString& description = {},
                             bool block = false, const QString& excerpt = {}, const QString& reason = u"spam"_s)
    {
        return content.reportContent(kind, id, block, {}, description, excerpt, reason);
    }
};

TEST_F(ReportedContentTest, APostReportRemovesThePostAndItsRepostCopiesFromThePostLists)
{
    service.on("POST", u"/api/reports/post/p1/"_s, ScriptedResponse::json(201, "{}"));
    content.setVeskPosts({post(u"p1"_s, u"u9:r"_s), post(u"p2"_s)});
    content.setCatalogPosts({post(u"p1"_s)});
    TaskProbe<bool> sent(report(u" POST "_s, u" p1 "_s, u"  Навязчивая реклама  "_s));
    ASSERT_TRUE(sent.wait());
    EXPECT_TRUE(sent.value());
    EXPECT_EQ(postIds(content.veskPosts()), QStringList{u"p2"_s});
    EXPECT_TRUE(content.catalogPosts().isEmpty());
    const QList<RecordedRequest> sentReports = service.requestsTo(u"/api/reports/post/p1/"_s);
    ASSERT_EQ(sentReports.size(), 1);
    const JsonObject body = parseJson(sentReports[0].body).toObject();
    EXPECT_EQ(body.value(u"reason").toString(), u"spam"_s);
    EXPECT_EQ(body.value(u"description").toString(), u"Навязчивая реклама"_s);
    EXPECT_FALSE(body.contains(u"block_author"));
    EXPECT_FALSE(body.contains(u"message_excerpt"));

    // A second part of the same account, as after a restart, hides it again
    // once its lists load and the change is published.
    ContentPart restarted(host, vesks);
    ASSERT_TRUE(TaskProbe<void>(restarted.loadReportedContentPrefs(host.preferences())).wait());
    service.on("GET", kFeedPath, ScriptedResponse::json(200, R"({"posts":[
        {"id":"p1","vesk":{"id":"news","slug":"news","title":"Новости"}},
        {"id":"p3","vesk":{"id":"news","slug":"news","title":"Новости"}}]})"));
    ASSERT_TRUE(TaskProbe<void>(restarted.loadFeed()).wait());
    restarted.applyReportedContentVisibility();
    EXPECT_EQ(postIds(restarted.posts()), QStringList{u"p3"_s});
}

TEST_F(ReportedContentTest, ReportsOutsideTheLimitsSendNothing)
{
    struct Case {
        const char* name;
        QString kind;
        QString id;
        QString description;
        QString excerpt;
        QString reason;
    };
    const QString longDescription = QString(2001, u'д');
    const Case cases[] = {
        {"long description", u"post"_s, u"p1"_s, longDescription, {}, u"spam"_s},
        {"long excerpt", u"post"_s, u"p1"_s, {}, QString(1001, u'x'), u"spam"_s},
        {"long id", u"post"_s, QString(129, u'a'), {}, {}, u"spam"_s},
        {"local id", u"post"_s, u"local-7"_s, {}, {}, u"spam"_s},
        {"unknown kind", u"message"_s, u"p1"_s, {}, {}, u"spam"_s},
        {"unknown reason", u"post"_s, u"p1"_s, {}, {}, u"boring"_s},
        {"dot dot id", u"post"_s, u".."_s, {}, {}, u"spam"_s},
    };
    for (const Case& c : cases) {
        TaskProbe<bool> sent(report(c.kind, c.id, c.description, false, c.excerpt, c.reason));
        ASSERT_TRUE(sent.wait()) << c.name;
        EXPECT_FALSE(sent.value()) << c.name;
    }
    // The limits themselves are allowed.
    service.on("POST", u"/api/reports/post/p1/"_s, ScriptedResponse::json(201, "{}"));
    TaskProbe<bool> atLimit(report(u"post"_s, u"p1"_s, QString(2000, u'д'), false, QString(1000, u'x')));
    ASSERT_TRUE(atLimit.wait());
    EXPECT_TRUE(atLimit.value());
    EXPECT_EQ(service.requests().size(), 1);
    EXPECT_FALSE(host.error().has_value());
}

TEST_F(ReportedContentTest, AnIdIsOneEncodedSegment)
{
    service.on("POST", u"/api/reports/short/*"_s, ScriptedResponse::json(201, "{}"));
    TaskProbe<bool> sent(report(u"short"_s, u"a?b/../c"_s));
    ASSERT_TRUE(sent.wait());
    EXPECT_TRUE(sent.value());
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].rawPath, QByteArray("/api/reports/short/a%3Fb%2F..%2Fc/"));
}

TEST_F(ReportedContentTest, BlockingWithoutABlockedUserHandsOnTheLocalAuthor)
{
    std::optional<TolvaneUser> blocked;
    content.setBlockedAuthorHandler([&blocked](const TolvaneUser& user) { blocked = user; });
    content.setVeskPosts({post(u"p1"_s, {}, u"u42"_s)});
    service.on("POST", u"/api/reports/post/p1/"_s, ScriptedResponse::json(201, R"({"blocked_user":"nobody"})"));
    TaskProbe<bool> sent(report(u"post"_s, u"p1"_s, {}, true));
    ASSERT_TRUE(sent.wait());
    EXPECT_TRUE(sent.value());
    ASSERT_TRUE(blocked.has_value());
    EXPECT_EQ(blocked->id(), u"u42"_s);
    EXPECT_EQ(host.securityMessage(), u"Автор заблокирован. Его материалы удалены из ленты, модерация уведомлена."_s);
    EXPECT_TRUE(parseJson(service.requests()[0].body).toObject().value(u"block_author").toBool());

    // The answer's user wins when it names one.
    content.setVeskPosts({post(u"p2"_s, {}, u"u42"_s)});
    service.on("POST", u"/api/reports/post/p2/"_s,
               ScriptedResponse::json(201, R"({"blocked_user":{"id":"u43","username":"other"}})"));
    ASSERT_TRUE(TaskProbe<bool>(report(u"post"_s, u"p2"_s, {}, true)).wait());
    EXPECT_EQ(blocked->id(), u"u43"_s);
}

TEST_F(ReportedContentTest, AFailedReportShowsItsErrorAndHidesNothing)
{
    content.setVeskPosts({post(u"p1"_s)});
    service.on("POST", u"/api/reports/post/p1/"_s, ScriptedResponse::json(500, R"({"detail":"nope"})"));
    TaskProbe<bool> sent(report(u"post"_s, u"p1"_s));
    ASSERT_TRUE(sent.wait());
    EXPECT_FALSE(sent.value());
    EXPECT_EQ(host.error(), std::optional<QString>(u"TolvaneApiException(500): nope"_s));
    EXPECT_EQ(content.veskPosts().size(), 1);
    EXPECT_TRUE(content.reportedContentHidden().isEmpty());
}

TEST_F(ReportedContentTest, AStoredPreferenceThatIsNotAnObjectOfArraysReadsAsEmpty)
{
    const QString key = host.accountPrefsKey(u"vesk_reported_content_hidden_v1");
    struct Case {
        const char* stored;
        int kinds;
    };
    const Case cases[] = {
        {"", 0}, {"[1,2]", 0}, {"not json", 0}, {R"({"post":"p1"})", 0}, {R"({"post":["p1", " ", 3],"short":{}})", 1},
    };
    for (const Case& c : cases) {
        host.prefs().setString(key, QString::fromUtf8(c.stored));
        ASSERT_TRUE(TaskProbe<void>(content.loadReportedContentPrefs(host.preferences())).wait());
        EXPECT_EQ(content.reportedContentHidden().size(), c.kinds) << c.stored;
    }
    EXPECT_EQ(content.reportedContentHidden().value(u"post"_s), (QSet<QString>{u"p1"_s, u"3"_s}));
}

TEST_F(ReportedContentTest, PublishingWithNothingHiddenThereKeepsEveryList)
{
    content.hiddenPublications()[u"post"_s] = {u"gone"_s};
    content.hiddenPublications()[u"user"_s] = {u"u1"_s};
    content.setVeskPosts({post(u"p1"_s), post(u"p2"_s)});
    const quint64 revision = content.veskPosts().revision();
    content.applyReportedContentVisibility();
    EXPECT_EQ(content.veskPosts().revision(), revision);
    content.hiddenPublications()[u"profile"_s] = {u"u1"_s};
    content.applyReportedContentVisibility();
    EXPECT_TRUE(content.veskPosts().isEmpty());
    EXPECT_GT(content.veskPosts().revision(), revision);
}

} // namespace
} // namespace vesk::test

namespace vesk::test {
namespace {

class ReportedCommentTest : public ReportedContentTest {
protected:
    void SetUp() override
    {
        ReportedContentTest::SetUp();
        content.setCommunity(&community);
        // The same comment ids under a post, a clip and a clip repost.
        for (const QString& path : {kPost, kClip, kClipRepost}) {
            auto collection = std::make_shared<ContentCommentsState>();
            collection->boundary = host.captureAccountBoundary();
            collection->path = path;
            collection->comments = {comment(u"c1"_s, u"u1"_s, {comment(u"c1r"_s, u"u42"_s)}), comment(u"c2"_s, u"u42"_s)};
            community.collections.put(collection);
        }
        community.activeCommentCollectionPath = kClip;
        community.activeComments = community.collections.find(kClip)->comments;
    }

    QStringList idsAt(const QString& path) const { return commentIdsIn(community.collections.find(path)->comments); }

    const QString kPost = u"/social/posts/p1/comments/"_s;
    const QString kClip = u"/social/shorts/s1/comments/"_s;
    const QString kClipRepost = u"/social/short-reposts/s1/comments/"_s;
    NeutralAppStateCommunity community{host};
};

TEST_F(ReportedCommentTest, AClipCommentReportTouchesOnlyClipCollections)
{
    service.on("POST", u"/api/reports/short_comment/c1r/"_s, ScriptedResponse::json(201, "{}"));
    TaskProbe<bool> sent(report(u"short_comment"_s, u"c1r"_s));
    ASSERT_TRUE(sent.wait());
    ASSERT_TRUE(sent.value());
    const QStringList all{u"c1"_s, u"c1r"_s, u"c2"_s};
    EXPECT_EQ(idsAt(kClip), QStringList({u"c1"_s, u"c2"_s}));
    EXPECT_EQ(community.collections.find(kClip)->comments[0].repliesCount(), 0);
    EXPECT_EQ(community.collections.find(kClip)->revision, 1);
    EXPECT_EQ(idsAt(kPost), all);
    EXPECT_EQ(idsAt(kClipRepost), all);
    EXPECT_EQ(community.collections.find(kPost)->revision, 0);
    EXPECT_EQ(commentIdsIn(community.comments()), QStringList({u"c1"_s, u"c2"_s}));

    // Re-applied on every publication, it changes nothing more.
    content.applyReportedContentVisibility();
    EXPECT_EQ(community.collections.find(kClip)->revision, 1);
    EXPECT_EQ(community.collections.find(kPost)->revision, 0);
}

TEST_F(ReportedCommentTest, AHiddenCommentAndAReportedProfileReachEveryCollection)
{
    struct Case {
        QString kind;
        QString id;
        bool reported;
        QStringList left;
    };
    const Case cases[] = {
        // A comment a vesk manager hid, of no publication kind.
        {u"comment"_s, u"c2"_s, false, {u"c1"_s, u"c1r"_s}},
        {u"profile"_s, u"u42"_s, true, {u"c1"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        if (c.reported) {
            service.on("POST", u"/api/reports/"_s + c.kind + u'/' + c.id + u'/', ScriptedResponse::json(201, "{}"));
            TaskProbe<bool> sent(report(c.kind, c.id));
            ASSERT_TRUE(sent.wait());
            ASSERT_TRUE(sent.value());
        } else {
            content.hiddenPublications()[c.kind].insert(c.id);
            content.applyReportedContentVisibility();
        }
        for (const QString& path : {kPost, kClip, kClipRepost}) {
            EXPECT_EQ(idsAt(path), c.left) << path.toStdString();
        }
        EXPECT_EQ(commentIdsIn(community.comments()), c.left);
    }
}

} // namespace
} // namespace vesk::test

namespace vesk::test {
namespace {

TEST_F(ReportedCommentTest, BlockingTheAuthorOfAReportedReplyHandsOnTheShownCommentsAuthor)
{
    std::optional<TolvaneUser> blocked;
    content.setBlockedAuthorHandler([&blocked](const TolvaneUser& user) { blocked = user; });
    service.on("POST", u"/api/reports/short_comment/c1r/"_s, ScriptedResponse::json(201, "{}"));
    TaskProbe<bool> sent(report(u"short_comment"_s, u"c1r"_s, {}, true));
    ASSERT_TRUE(sent.wait());
    ASSERT_TRUE(sent.value());
    ASSERT_TRUE(blocked.has_value());
    EXPECT_EQ(blocked->id(), u"u42"_s);
}

LiveStreamItem stream(const QString& id, const QString& veskId, const QString& authorId)
{
    LiveStreamItem::Fields f;
    f.id = id;
    f.author = makeUser(authorId, u"author"_s + authorId);
    VeskItem::Fields vesk;
    vesk.id = veskId;
    f.vesk = VeskItem(vesk);
    return LiveStreamItem(f);
}

QStringList streamIds(const QList<LiveStreamItem>& streams)
{
    QStringList ids;
    for (const LiveStreamItem& item : streams) {
        ids << item.id();
    }
    return ids;
}

TEST_F(ReportedContentTest, AStreamItsVeskOrItsAuthorReportedLeavesTheLiveList)
{
    struct Case {
        QString kind;
        QString id;
        QStringList left;
    };
    const Case cases[] = {
        {u"live"_s, u"l1"_s, {u"l2"_s, u"l3"_s, u"l4"_s}},
        {u"vesk"_s, u"v2"_s, {u"l3"_s, u"l4"_s}},
        {u"profile"_s, u"u3"_s, {u"l4"_s}},
    };
    content.setLiveStreams({stream(u"l1"_s, u"v1"_s, u"u1"_s), stream(u"l2"_s, u"v2"_s, u"u2"_s),
                            stream(u"l3"_s, u"v3"_s, u"u3"_s), stream(u"l4"_s, u"v4"_s, u"u4"_s)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        service.on("POST", u"/api/reports/"_s + c.kind + u'/' + c.id + u'/', ScriptedResponse::json(201, "{}"));
        TaskProbe<bool> sent(report(c.kind, c.id));
        ASSERT_TRUE(sent.wait());
        ASSERT_TRUE(sent.value());
        EXPECT_EQ(streamIds(content.liveStreams()), c.left);
    }
    // The stream's author is the one a blocking live report names.
    content.setLiveStreams({stream(u"l5"_s, u"v5"_s, u"u5"_s)});
    std::optional<TolvaneUser> blocked;
    content.setBlockedAuthorHandler([&blocked](const TolvaneUser& user) { blocked = user; });
    service.on("POST", u"/api/reports/live/l5/"_s, ScriptedResponse::json(201, "{}"));
    TaskProbe<bool> sent(report(u"live"_s, u"l5"_s, {}, true));
    ASSERT_TRUE(sent.wait());
    ASSERT_TRUE(blocked.has_value());
    EXPECT_EQ(blocked->id(), u"u5"_s);
    EXPECT_TRUE(content.liveStreams().isEmpty());
}

} // namespace
} // namespace vesk::test
