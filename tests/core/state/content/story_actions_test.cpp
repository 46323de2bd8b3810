#include "tests/core/state/content/content_fixture.h"

#include "core/api/tolvane_api_exception.h"
#include "core/json/json_parser.h"
#include "core/models/trash_item.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

class StoryActionsTest : public ContentFixture {
protected:
    // A story made `ageHours` ago with the given extra JSON members.
    StoryItem story(const char* id, int ageHours, const QByteArray& extra = {}) const
    {
        const Instant created = host.fakeClock.now().plusMicros(-qint64(ageHours) * 3'600'000'000LL);
        const QByteArray json = QByteArray(R"({"id":")") + id + R"(","created_at":")"
            + created.toIso8601Utc().toUtf8() + R"(","views_count":5)" + extra + "}";
        return StoryItem::fromJson(parseJson(json).toObject());
    }

    QStringList ids() const
    {
        QStringList out;
        for (const StoryItem& s : content.stories()) {
            out << s.id();
        }
        return out;
    }

    void run(QCoro::Task<void> task) { ASSERT_TRUE(TaskProbe<void>(std::move(task)).wait()); }
    bool result(QCoro::Task<bool> task)
    {
        TaskProbe<bool> probe(std::move(task));
        EXPECT_TRUE(probe.wait());
        return probe.wait() && probe.value();
    }
};

TEST_F(StoryActionsTest, OnlyAFreshViewOfAnothersStoryCountsAndOnlyOnce)
{
    content.setStories({story("own", 1, R"(,"is_owner":true)"), story("seen", 2, R"(,"has_seen":true)"),
                        story("fresh", 3), story("local-1", 4)});
    service.on("POST", u"/api/social/stories/own/view/"_s, ScriptedResponse::json(200, "{}"));
    service.on("POST", u"/api/social/stories/seen/view/"_s, ScriptedResponse::json(200, "{}"));
    service.enqueue("POST", u"/api/social/stories/fresh/view/"_s, ScriptedResponse::json(200, R"({"views":9})"));
    service.enqueue("POST", u"/api/social/stories/fresh/view/"_s, ScriptedResponse::json(500, "{}"));
    run(content.markStoryViewed(u"own"_s));
    run(content.markStoryViewed(u"seen"_s));
    EXPECT_EQ(content.stories()[0].viewsCount(), 5);
    EXPECT_EQ(content.stories()[1].viewsCount(), 5);

    TaskProbe<void> first(content.markStoryViewed(u"fresh"_s));
    EXPECT_EQ(content.stories()[2].viewsCount(), 6);
    EXPECT_TRUE(content.stories()[2].hasSeen());
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(content.stories()[2].viewsCount(), 9);
    run(content.markStoryViewed(u"fresh"_s));
    EXPECT_EQ(content.stories()[2].viewsCount(), 9);

    run(content.markStoryViewed(u"local-1"_s));
    EXPECT_TRUE(content.stories()[3].hasSeen());
    EXPECT_EQ(content.stories()[3].viewsCount(), 6);
    EXPECT_EQ(service.requests().size(), 4);
}

TEST_F(StoryActionsTest, AViewAnswerWithoutViewsGoesBackToTheCountBefore)
{
    content.setStories({story("s1", 1)});
    service.enqueue("POST", u"/api/social/stories/s1/view/"_s, ScriptedResponse::json(200, "{}"));
    run(content.markStoryViewed(u"s1"_s));
    EXPECT_EQ(content.stories()[0].viewsCount(), 5);
    EXPECT_TRUE(content.stories()[0].hasSeen());
}

TEST_F(StoryActionsTest, RepliesCountWhenCreatedAndAHeartMarksLiked)
{
    struct Case {
        const char* message;
        QString reaction;
        const char* answer;
        bool liked;
        qint64 replies;
        qint64 reactions;
    };
    const Case cases[] = {
        {"", u"\u2764\uFE0F"_s, "{}", true, 0, 1},
        {"", u"\u2764"_s, "{}", true, 0, 1},
        {"привет", u"🔥"_s, "{}", false, 1, 1},
        {"привет", u"\u2764"_s, R"({"created":false})", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        content.setStories({story("s1", 1)});
        service.enqueue("POST", u"/api/social/stories/s1/reply/"_s, ScriptedResponse::json(201, c.answer));
        EXPECT_TRUE(result(content.replyToStory(u"s1"_s, QString::fromUtf8(c.message), c.reaction)));
        const StoryItem& s = content.stories()[0];
        EXPECT_EQ(s.hasLiked(), c.liked);
        EXPECT_EQ(s.repliesCount(), c.replies);
        EXPECT_EQ(s.reactionsCount(), c.reactions);
        const JsonObject sent = parseJson(service.requests().last().body).toObject();
        EXPECT_TRUE(sent.contains(u"message"));
        EXPECT_TRUE(sent.contains(u"reaction"));
    }
    EXPECT_FALSE(result(content.replyToStory(u"s1"_s, u" "_s, u""_s)));
    EXPECT_FALSE(result(content.replyToStory(u"local-2"_s, u"привет"_s, u""_s)));
    EXPECT_EQ(service.requests().size(), 4);
}

TEST_F(StoryActionsTest, ADeletionTheServiceAlreadyDidSucceedsAndAFailedOneComesBackNewestFirst)
{
    content.setStories({story("a", 1), story("b", 2), story("c", 3)});
    service.enqueue("DELETE", u"/api/social/stories/b/"_s, ScriptedResponse::json(404, R"({"detail":"gone"})"));
    EXPECT_TRUE(result(content.deleteStory(u"b"_s)));
    EXPECT_EQ(ids(), (QStringList{u"a"_s, u"c"_s}));
    EXPECT_TRUE(content.storyCollection().deletedIds.contains(u"b"_s));
    EXPECT_TRUE(content.storyCollection().pendingDeletionIds.isEmpty());

    service.enqueue("DELETE", u"/api/social/stories/a/"_s,
                    ScriptedResponse::held(ScriptedResponse::json(500, R"({"detail":"boom"})")));
    TaskProbe<bool> failing(content.deleteStory(u"a"_s));
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_EQ(ids(), (QStringList{u"c"_s}));
    EXPECT_FALSE(result(content.deleteStory(u"a"_s)));
    // A load brought another story meanwhile; the removed one goes back by age.
    content.setStories({story("c", 3), story("d", 0)});
    service.releaseHeld();
    ASSERT_TRUE(failing.wait());
    EXPECT_FALSE(failing.value());
    EXPECT_EQ(ids(), (QStringList{u"d"_s, u"a"_s, u"c"_s}));
    ASSERT_TRUE(host.error().has_value());
    EXPECT_TRUE(host.error()->contains(u"500"_s));
    EXPECT_EQ(service.requestsTo(u"/api/social/stories/a/"_s).size(), 1);
}

TEST_F(StoryActionsTest, ARestoredStoryWithoutCaptionIsTitledAndPutFirst)
{
    std::optional<TrashItem> asked;
    content.setTrashRestorer([&asked](TrashItem item) -> QCoro::Task<bool> {
        asked = item;
        co_return true;
    });
    content.setStories({story("x", 1)});
    content.storyCollection().deletedIds.insert(u"old"_s);
    EXPECT_TRUE(result(content.restoreDeletedStory(story("old", 20))));
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->type(), u"story"_s);
    EXPECT_EQ(asked->title(), u"История"_s);
    EXPECT_EQ(ids(), (QStringList{u"old"_s, u"x"_s}));
    EXPECT_FALSE(content.storyCollection().deletedIds.contains(u"old"_s));
}

TEST_F(StoryActionsTest, PublishingNeedsAStoryVeskAndAConfirmedId)
{
    const auto vesk = [](const char* permissions) {
        return VeskItem::fromJson(
            parseJson(QByteArray(R"({"id":"news","slug":"news","viewer_permissions":[)") + permissions + "]}")
                .toObject());
    };
    vesks.active = vesk(R"("can_publish_posts")");
    EXPECT_FALSE(result(content.createStory({.caption = u"текст"_s})));
    EXPECT_EQ(host.error(), std::optional<QString>(u"Выберите веск с правом публиковать истории."_s));

    vesks.active = vesk(R"("can_create_stories")");
    EXPECT_FALSE(result(content.createStory({.sharedContentId = u"p1"_s, .sharedContentKind = u"live"_s})));
    EXPECT_TRUE(service.requests().isEmpty());

    content.setStories({story("x", 1)});
    service.enqueue("POST", u"/api/social/stories/"_s, ScriptedResponse::json(201, R"({"story":{"caption":"?"}})"));
    EXPECT_FALSE(result(content.createStory({.caption = u"текст"_s})));
    EXPECT_EQ(host.error(), std::optional<QString>(u"Сервер не подтвердил создание истории."_s));
    EXPECT_EQ(ids(), (QStringList{u"x"_s}));

    service.enqueue("POST", u"/api/social/stories/"_s, ScriptedResponse::json(201, R"({"story":{"id":"n1"}})"));
    EXPECT_TRUE(result(content.createStory({.sharedContentId = u" c9 "_s, .sharedContentKind = u"short"_s})));
    EXPECT_EQ(ids(), (QStringList{u"n1"_s, u"x"_s}));
    const auto sent = service.requestsTo(u"/api/social/stories/"_s).last();
    EXPECT_TRUE(sent.header("content-type").startsWith("application/json"));
    const JsonObject body = parseJson(sent.body).toObject();
    EXPECT_EQ(body.value(u"shared_content_kind").toString(), u"short"_s);
    EXPECT_EQ(body.value(u"shared_content_id").toString(), u"c9"_s);
    EXPECT_EQ(body.value(u"vesk_id").toString(), u"news"_s);
    EXPECT_EQ(body.value(u"audience").toString(), u"public"_s);
    EXPECT_EQ(body.value(u"replies_enabled").toString(), u"true"_s);
    EXPECT_FALSE(body.value(u"publication_operation_id").toString().isEmpty());
}

} // namespace
} // namespace vesk::test
