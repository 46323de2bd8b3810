#include "tests/core/state/content/content_fixture.h"

#include "core/api/tolvane_api_exception.h"
#include "core/json/json_parser.h"
#include "core/models/trash_item.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kHighlights = u"/api/vesks/mine/highlights/"_s;

QByteArray highlight(const char* id, const char* vesk, const char* updated = "2026-01-01T10:00:00Z")
{
    QByteArray row = QByteArray(R"({"id":")") + id + R"(","title":"Лето","updated_at":")" + updated + "\"";
    if (vesk) {
        row += QByteArray(R"(,"vesk":{"id":")") + vesk + R"(","slug":")" + vesk + "\"}";
    }
    return row + "}";
}

class StoryHighlightsTest : public ContentFixture {
protected:
    void SetUp() override
    {
        ContentFixture::SetUp();
        vesks.active = VeskItem::fromJson(JsonObject{{u"id"_s, u"mine"_s}, {u"slug"_s, u"mine"_s}});
    }

    QStringList ids() const
    {
        QStringList out;
        for (const StoryHighlightItem& h : content.storyHighlights()) {
            out << h.id();
        }
        return out;
    }

    void load(const QByteArray& rows)
    {
        service.enqueue("GET", kHighlights, ScriptedResponse::json(200, R"({"results":[)" + rows + "]}"));
        ASSERT_TRUE(TaskProbe<void>(content.loadStoryHighlights()).wait());
    }
};

TEST_F(StoryHighlightsTest, AnotherVesksHighlightIsDroppedAndTheNewestComesFirst)
{
    load(highlight("h1", "mine") + "," + highlight("h2", "other") + "," + highlight("h3", nullptr, "2026-02-01T10:00:00Z")
         + R"(,{"highlight":{"title":"без id"}})");
    EXPECT_EQ(ids(), (QStringList{u"h3"_s, u"h1"_s}));
    EXPECT_EQ(service.requestsTo(kHighlights)[0].rawQuery, QByteArray("limit=24"));
}

TEST_F(StoryHighlightsTest, WithoutAnActiveVeskTheListEmptiesWithoutARequest)
{
    load(highlight("h1", "mine"));
    vesks.active.reset();
    ASSERT_TRUE(TaskProbe<void>(content.loadStoryHighlights()).wait());
    EXPECT_TRUE(content.storyHighlights().isEmpty());
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(StoryHighlightsTest, ALoadAnswerAfterARenameStartedIsIgnored)
{
    load(highlight("h1", "mine"));
    service.enqueue("GET", kHighlights,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"results":[)" + highlight("old", "mine") + "]}")));
    TaskProbe<void> loading(content.loadStoryHighlights());
    ASSERT_TRUE(service.waitForHeld(1));
    service.enqueue("PATCH", u"/api/social/highlights/h1/"_s,
                    ScriptedResponse::json(200, R"({"highlight":{"id":"h1","title":"Осень","vesk":{"id":"mine"}}})"));
    TaskProbe<bool> renaming(content.updateStoryHighlight(content.storyHighlights()[0], u"  Осень "_s));
    ASSERT_TRUE(renaming.wait());
    EXPECT_TRUE(renaming.value());
    service.releaseHeld();
    ASSERT_TRUE(loading.wait());
    EXPECT_EQ(ids(), QStringList{u"h1"_s});
    EXPECT_EQ(content.storyHighlights()[0].title(), u"Осень"_s);
    EXPECT_EQ(parseJson(service.requests().last().body).toObject().value(u"title"_s).toString(), u"Осень"_s);
}

TEST_F(StoryHighlightsTest, RenameAnswersWithoutAHighlightOrBlankTitlesFail)
{
    load(highlight("h1", "mine"));
    const StoryHighlightItem h1 = content.storyHighlights()[0];
    TaskProbe<bool> blank(content.updateStoryHighlight(h1, u"   "_s));
    ASSERT_TRUE(blank.wait());
    EXPECT_FALSE(blank.value());
    EXPECT_EQ(service.requests().size(), 1);

    service.enqueue("PATCH", u"/api/social/highlights/h1/"_s, ScriptedResponse::json(200, R"({"id":"h1","title":"Осень"})"));
    TaskProbe<bool> topLevel(content.updateStoryHighlight(h1, u"Осень"_s));
    ASSERT_TRUE(topLevel.wait());
    EXPECT_FALSE(topLevel.value());
    EXPECT_EQ(content.storyHighlights()[0].title(), u"Лето"_s);
}

TEST_F(StoryHighlightsTest, CreateDeleteAndRestoreKeepTheListInStep)
{
    load(highlight("h1", "mine"));
    service.enqueue("POST", u"/api/social/highlights/"_s,
                    ScriptedResponse::json(200, R"({"highlight":)" + highlight("h2", "mine") + "}"));
    TaskProbe<bool> created(content.createStoryHighlight({u"s1"_s, u"s2"_s}, u" Новое "_s));
    ASSERT_TRUE(created.wait());
    EXPECT_TRUE(created.value());
    EXPECT_EQ(ids(), (QStringList{u"h2"_s, u"h1"_s}));
    const JsonObject body = parseJson(service.requests().last().body).toObject();
    EXPECT_EQ(body.value(u"vesk_id"_s).toString(), u"mine"_s);
    EXPECT_EQ(body.value(u"story_ids"_s).toArray().size(), 2);

    service.enqueue("DELETE", u"/api/social/highlights/h1/"_s,
                    ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    const StoryHighlightItem h1 = content.storyHighlights()[1];
    TaskProbe<bool> deleting(content.deleteStoryHighlight(h1));
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_EQ(ids().size(), 2);
    service.releaseHeld();
    ASSERT_TRUE(deleting.wait());
    EXPECT_EQ(ids(), QStringList{u"h2"_s});

    QList<TrashItem> restored;
    content.setTrashRestorer([&restored](TrashItem item) -> QCoro::Task<bool> {
        restored.append(item);
        co_return true;
    });
    TaskProbe<bool> restoring(content.restoreDeletedStoryHighlight(h1));
    ASSERT_TRUE(restoring.wait());
    EXPECT_TRUE(restoring.value());
    EXPECT_EQ(ids(), (QStringList{u"h1"_s, u"h2"_s}));
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(restored[0].type(), u"highlight"_s);
}

TEST_F(StoryHighlightsTest, ACreateAnsweredAfterASwitchIsNotAppended)
{
    service.enqueue("POST", u"/api/social/highlights/"_s,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"highlight":)" + highlight("h2", "mine") + "}")));
    TaskProbe<bool> created(content.createStoryHighlight({u"s1"_s}, u"Новое"_s));
    ASSERT_TRUE(service.waitForHeld(1));
    switchAccount();
    service.releaseHeld();
    ASSERT_TRUE(created.wait());
    EXPECT_FALSE(created.value());
    EXPECT_TRUE(content.storyHighlights().isEmpty());
    EXPECT_FALSE(host.error().has_value());
}

struct FailedChange {
    const char* method;
    bool switchMeanwhile;
};

class StoryHighlightFailureTest : public StoryHighlightsTest, public ::testing::WithParamInterface<FailedChange> {};

// A failed change shows the service's text, unless the account changed while
// it ran: then the old account's failure is nobody's to see.
TEST_P(StoryHighlightFailureTest, IsReportedOnlyWhileItsAccountIsCurrent)
{
    const FailedChange c = GetParam();
    load(highlight("h1", "mine"));
    const StoryHighlightItem h1 = content.storyHighlights()[0];
    service.enqueue(c.method, u"/api/social/highlights/h1/"_s,
                    ScriptedResponse::held(ScriptedResponse::json(500, R"({"detail":"Подборка занята"})")));
    const bool rename = QLatin1StringView(c.method) == "PATCH"_L1;
    TaskProbe<bool> change(rename ? content.updateStoryHighlight(h1, u"Осень"_s) : content.deleteStoryHighlight(h1));
    ASSERT_TRUE(service.waitForHeld(1));
    if (c.switchMeanwhile) {
        switchAccount();
    }
    service.releaseHeld();
    ASSERT_TRUE(change.wait());
    EXPECT_FALSE(change.value());
    if (c.switchMeanwhile) {
        EXPECT_FALSE(host.error().has_value());
        return;
    }
    ASSERT_TRUE(host.error().has_value());
    EXPECT_TRUE(host.error()->contains(u"Подборка занята"_s)) << host.error()->toStdString();
    EXPECT_EQ(ids(), QStringList{u"h1"_s});
    EXPECT_EQ(content.storyHighlights()[0].title(), u"Лето"_s);
}

INSTANTIATE_TEST_SUITE_P(RenameAndDelete, StoryHighlightFailureTest,
                         ::testing::Values(FailedChange{"PATCH", false}, FailedChange{"PATCH", true},
                                           FailedChange{"DELETE", false}, FailedChange{"DELETE", true}));

TEST_F(StoryHighlightsTest, TheArchivePagesAndFailsWhenTheVeskChanges)
{
    const QString archive = u"/api/social/stories/archive/"_s;
    service.enqueue("GET", archive,
                    ScriptedResponse::json(200, R"({"results":[{"id":"s1"},{"caption":"без id"}],"has_more":true,"next_cursor":"c2"})"));
    TaskProbe<StoryArchivePage> first(content.loadStoryArchivePage({}));
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(first.value().items.size(), 1);
    EXPECT_TRUE(first.value().hasMore);
    EXPECT_EQ(service.requestsTo(archive)[0].rawQuery, QByteArray("mode=archived&limit=30&vesk_id=mine"));

    service.enqueue("GET", archive, ScriptedResponse::json(200, R"({"results":[],"has_more":true,"next_cursor":"c2"})"));
    TaskProbe<StoryArchivePage> same(content.loadStoryArchivePage(u"c2"_s));
    ASSERT_TRUE(same.wait());
    EXPECT_FALSE(same.value().hasMore);

    service.enqueue("GET", archive, ScriptedResponse::held(ScriptedResponse::json(200, R"({"results":[]})")));
    TaskProbe<StoryArchivePage> switched(content.loadStoryArchivePage({}));
    ASSERT_TRUE(service.waitForHeld(1));
    vesks.active = VeskItem::fromJson(JsonObject{{u"id"_s, u"other"_s}, {u"slug"_s, u"other"_s}});
    service.releaseHeld();
    ASSERT_TRUE(switched.wait());
    ASSERT_TRUE(failsWith<TolvaneApiException>(switched.error()));
    try {
        std::rethrow_exception(switched.error());
    } catch (const TolvaneApiException& error) {
        EXPECT_TRUE(error.toString().contains(u"stale_auth_context"_s));
    }
}

} // namespace
} // namespace vesk::test
