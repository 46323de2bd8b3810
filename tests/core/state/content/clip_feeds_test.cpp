#include "tests/core/state/content/content_fixture.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kClipFeed = u"/api/social/shorts/feed/"_s;

QByteArray clipJson(const QString& id, const QString& repostId = {})
{
    QByteArray json = R"({"id":")" + id.toUtf8() + R"(","video_url":"https://media.vesk.test/)" + id.toUtf8()
        + R"(.mp4","vesk":{"id":"news","slug":"news","title":"Новости"})";
    if (!repostId.isEmpty()) {
        json += R"(,"repost":{"id":")" + repostId.toUtf8() + R"("})";
    }
    return json + "}";
}

QByteArray clipPage(const QStringList& ids)
{
    QByteArray body = R"({"results":[)";
    for (qsizetype i = 0; i < ids.size(); ++i) {
        body += (i ? "," : "") + clipJson(ids[i]);
    }
    return body + "]}";
}

QStringList clipIds(const QList<ShortItem>& clips)
{
    QStringList ids;
    for (const ShortItem& clip : clips) {
        ids << (clip.repostId().isEmpty() ? clip.id() : u"r:"_s + clip.repostId());
    }
    return ids;
}

class ClipFeedsTest : public ContentFixture {};

TEST_F(ClipFeedsTest, HomeClipsPutARepostAfterEveryThirdClip)
{
    service.enqueue("GET", kClipFeed, ScriptedResponse::json(200, clipPage({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s})));
    ASSERT_TRUE(TaskProbe<void>(content.loadShorts()).wait());
    QByteArray reposts = R"({"posts":[],"short_reposts":[)";
    for (int i = 1; i <= 5; ++i) {
        reposts += (i > 1 ? "," : "") + clipJson(u"s%1"_s.arg(i), u"u:%1"_s.arg(i));
    }
    service.enqueue("GET", u"/api/feed/"_s, ScriptedResponse::json(200, reposts + "]}"));
    ASSERT_TRUE(TaskProbe<void>(content.loadFeed()).wait());
    EXPECT_EQ(clipIds(content.homeClips()),
              (QStringList{u"1"_s, u"2"_s, u"3"_s, u"r:u:1"_s, u"4"_s, u"5"_s, u"6"_s, u"r:u:2"_s, u"7"_s, u"r:u:3"_s, u"r:u:4"_s, u"r:u:5"_s}));
}

TEST_F(ClipFeedsTest, OnlyTheLastOfQuickModeSwitchesApplies)
{
    service.on("GET", kClipFeed, [](const RecordedRequest& request) {
        const QString mode = request.query.queryItemValue(u"mode"_s);
        return ScriptedResponse::held(ScriptedResponse::json(200, clipPage({mode + u"-1"_s})));
    });
    TaskProbe<void> toFollowing(content.setShortFeedMode(u"following"_s));
    ASSERT_TRUE(service.waitForHeld(1));
    TaskProbe<void> back(content.setShortFeedMode(u"something else"_s));
    ASSERT_TRUE(service.waitForHeld(2));
    EXPECT_EQ(content.shortFeedMode(), u"for_you"_s);
    service.releaseHeld();
    ASSERT_TRUE(toFollowing.wait() && back.wait());
    EXPECT_EQ(clipIds(content.clipLists().shorts), QStringList{u"for_you-1"_s});
    EXPECT_EQ(content.shortFeedMode(), u"for_you"_s);
    EXPECT_EQ(content.loadedShortFeedMode(), u"for_you"_s);
    EXPECT_TRUE(content.homeClipsFollowing().isEmpty());
    EXPECT_FALSE(content.shortFeedLoadBoundary().has_value());
}

TEST_F(ClipFeedsTest, AFailedSwitchRestoresModeAndListUnlessASecondSwitchStarted)
{
    service.enqueue("GET", kClipFeed, ScriptedResponse::json(200, clipPage({u"a"_s})));
    ASSERT_TRUE(TaskProbe<void>(content.loadShorts()).wait());

    service.enqueue("GET", kClipFeed, ScriptedResponse::json(500, R"({"detail":"сбой"})"));
    ASSERT_TRUE(TaskProbe<void>(content.setShortFeedMode(u"following"_s)).wait());
    EXPECT_EQ(content.shortFeedMode(), u"for_you"_s);
    EXPECT_EQ(clipIds(content.clipLists().shorts), QStringList{u"a"_s});
    EXPECT_TRUE(host.error().has_value());

    // The failing load is overtaken by a second switch: it reverts nothing.
    service.enqueue("GET", kClipFeed, ScriptedResponse::held(ScriptedResponse::json(500, R"({"detail":"сбой"})")));
    TaskProbe<void> failing(content.setShortFeedMode(u"following"_s));
    ASSERT_TRUE(service.waitForHeld(1));
    service.enqueue("GET", kClipFeed, ScriptedResponse::held(ScriptedResponse::json(200, clipPage({u"b"_s}))));
    TaskProbe<void> second(content.setShortFeedMode(u"for_you"_s));
    ASSERT_TRUE(service.waitForHeld(2));
    service.releaseHeld();
    ASSERT_TRUE(failing.wait() && second.wait());
    EXPECT_EQ(content.shortFeedMode(), u"for_you"_s);
    EXPECT_EQ(clipIds(content.clipLists().shorts), QStringList{u"b"_s});
}

TEST_F(ClipFeedsTest, RememberingSkipsDeletedClipsAndRefreshesEveryCopy)
{
    service.enqueue("GET", kClipFeed, ScriptedResponse::json(200, clipPage({u"a"_s, u"b"_s})));
    ASSERT_TRUE(TaskProbe<void>(content.loadShorts()).wait());
    content.clipLists().deletedShortIds.insert(u"b"_s);
    ShortItem::Fields fresh = content.clipLists().shorts[0].fields();
    fresh.likes = 99;
    ShortItem::Fields deleted = content.clipLists().shorts[1].fields();
    deleted.likes = 5;
    const quint64 revision = content.clipLists().shorts.revision();
    content.rememberShortPublications({ShortItem(fresh), ShortItem(deleted)});
    EXPECT_EQ(content.clipLists().shorts[0].likes(), 99);
    EXPECT_EQ(content.clipLists().shorts[1].likes(), 0);
    EXPECT_GT(content.clipLists().shorts.revision(), revision);
    EXPECT_EQ(content.clipLists().rememberedShorts.find(u"short:b"_s), nullptr);
}

TEST_F(ClipFeedsTest, TheCompanionClipsLoadTheOtherModeAndAFailedFollowingLoadEmptiesThem)
{
    service.enqueue("GET", kClipFeed, ScriptedResponse::json(200, R"({"results":[
        {"id":"f1","video_url":"https://media.vesk.test/f1.mp4","vesk":{"id":"club","slug":"club","title":"Клуб","visibility":"private","viewer_subscribed":true}},
        {"id":"f2","video_url":"https://media.vesk.test/f2.mp4","vesk":{"id":"x","slug":"x","title":"Чужой","visibility":"private"}}
    ]})"));
    ASSERT_TRUE(TaskProbe<void>(content.loadHomeCompanionClips()).wait());
    ASSERT_EQ(service.requestsTo(kClipFeed).size(), 1);
    EXPECT_EQ(service.requestsTo(kClipFeed)[0].query.queryItemValue(u"mode"_s), u"following"_s);
    EXPECT_EQ(clipIds(content.homeClipsFollowing()), QStringList{u"f1"_s});
    EXPECT_FALSE(content.homeClipsForYou().has_value());

    service.enqueue("GET", kClipFeed, ScriptedResponse::json(503, R"({"detail":"later"})"));
    ASSERT_TRUE(TaskProbe<void>(content.loadHomeCompanionClips()).wait());
    EXPECT_TRUE(content.homeClipsFollowing().isEmpty());
}

} // namespace
} // namespace vesk::test

namespace vesk::test {
namespace {

TEST_F(ClipFeedsTest, TheAccountResetEmptiesTheListsAndMovesTheGenerationsOn)
{
    service.enqueue("GET", kClipFeed, ScriptedResponse::json(200, clipPage({u"a"_s})));
    ASSERT_TRUE(TaskProbe<void>(content.loadShorts()).wait());
    service.enqueue("GET", u"/api/feed/"_s, ScriptedResponse::json(200, R"({"recent_unseen_hours":5,"posts":[
        {"id":"p1","vesk":{"id":"news","slug":"news","title":"Новости"}}],"short_reposts":[)" + clipJson(u"s"_s, u"r"_s) + "]}"));
    ASSERT_TRUE(TaskProbe<void>(content.loadFeed()).wait());
    content.markPostDeleted(u"p9"_s, u"post:p9"_s);
    content.clipLists().deletedShortIds.insert(u"x"_s);
    content.hideReportedContent(u"user"_s, u"u1"_s);
    content.hiddenPublications()[u"post"_s] = {u"p2"_s};
    WalletSnapshot::Fields wallet;
    wallet.adBalance = 3;
    content.setWalletSnapshot(WalletSnapshot(wallet));
    ASSERT_FALSE(content.posts().isEmpty());
    ASSERT_FALSE(content.clipLists().rememberedShorts.isEmpty());
    const qint64 clipGeneration = content.shortsLoadGeneration();
    const qint64 companionGeneration = content.homeCompanionClipsGeneration();

    for (const AccountResetStep step : kAccountResetSteps) {
        content.resetAccountStep(step);
    }
    EXPECT_TRUE(content.posts().isEmpty());
    EXPECT_TRUE(content.homeShortReposts().isEmpty());
    EXPECT_TRUE(content.clipLists().shorts.isEmpty());
    EXPECT_FALSE(content.homeClipsForYou().has_value());
    EXPECT_TRUE(content.clipLists().rememberedShorts.isEmpty());
    EXPECT_TRUE(content.clipLists().deletedShortIds.isEmpty());
    EXPECT_TRUE(content.deletedPostIds().isEmpty());
    EXPECT_TRUE(content.deletedPostKeys().isEmpty());
    EXPECT_TRUE(content.reportedContentHidden().isEmpty());
    EXPECT_TRUE(content.hiddenPublications().isEmpty());
    EXPECT_EQ(content.wallet().adBalance(), 0);
    EXPECT_EQ(content.recentUnseenHours(), 48);
    EXPECT_EQ(content.shortFeedMode(), u"for_you"_s);
    EXPECT_GT(content.shortsLoadGeneration(), clipGeneration);
    EXPECT_GT(content.homeCompanionClipsGeneration(), companionGeneration);
}

} // namespace
} // namespace vesk::test
