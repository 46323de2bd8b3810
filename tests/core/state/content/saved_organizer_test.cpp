#include "tests/core/state/content/content_fixture.h"

#include "core/json/json_parser.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kCollections = u"/api/saved/collections/"_s;
const QString kSaved = u"/api/social/saved/"_s;

class SavedOrganizerTest : public ContentFixture {
protected:
    void answerLoad(const QByteArray& collections, const QByteArray& saved, int savedStatus = 200)
    {
        service.enqueue("GET", kCollections, ScriptedResponse::json(200, collections));
        service.enqueue("GET", kSaved, ScriptedResponse::json(savedStatus, saved));
    }

    void load() { ASSERT_TRUE(TaskProbe<void>(content.loadSavedOrganizer()).wait()); }
};

TEST_F(SavedOrganizerTest, TheOrganizerReadsCollectionsItemsAndTags)
{
    answerLoad(R"({"results":[{"id":"c1","title":"Рецепты"},{"title":"без id"}]})",
               R"({"posts":[{"post":{"id":"p1","text":"пост"},"tags":["  суп ","",7]},{"post":{},"tags":["x"]}],)"
               R"("shorts":[{"short":{"id":"s1","video_url":"https://media.vesk.test/a.mp4"},"tags":"нет"}]})");
    load();
    ASSERT_EQ(content.savedCollections().size(), 1);
    EXPECT_EQ(content.savedCollections()[0].id(), u"c1"_s);
    EXPECT_EQ(content.savedTags().value(u"post:p1"_s), (QStringList{u"суп"_s, u"7"_s}));
    EXPECT_TRUE(content.savedTags().contains(u"short:s1"_s));
    EXPECT_TRUE(content.savedTags().value(u"short:s1"_s).isEmpty());
    EXPECT_EQ(content.savedTags().size(), 2);
    ASSERT_EQ(content.posts().size(), 1);
    EXPECT_TRUE(content.posts()[0].saved());
    EXPECT_EQ(service.requestsTo(kSaved)[0].rawQuery, QByteArray("scope=all&limit=100"));
}

TEST_F(SavedOrganizerTest, OneFailedRequestChangesNothingAndSetsTheError)
{
    answerLoad(R"({"results":[{"id":"c1"}]})", R"({"posts":[]})");
    load();
    answerLoad(R"({"results":[{"id":"c2"}]})", R"({"detail":"boom"})", 500);
    load();
    ASSERT_EQ(content.savedCollections().size(), 1);
    EXPECT_EQ(content.savedCollections()[0].id(), u"c1"_s);
    EXPECT_TRUE(host.error().has_value());
}

TEST_F(SavedOrganizerTest, RemovingAnItemSendsADeleteWithABodyThenReloads)
{
    const QString items = u"/api/saved/collections/c 1/items/"_s;
    service.enqueue("DELETE", items, ScriptedResponse::json(200, "{}"));
    answerLoad(R"({"results":[]})", R"({"posts":[]})");
    TaskProbe<bool> removed(content.setSavedCollectionItem(u"c 1"_s, u"p1"_s, false, u"post"_s));
    ASSERT_TRUE(removed.wait());
    EXPECT_TRUE(removed.value());
    const QList<RecordedRequest> sent = service.requestsTo(items);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].rawPath, QByteArray("/api/saved/collections/c%201/items/"));
    const JsonObject body = parseJson(sent[0].body).toObject();
    EXPECT_EQ(body.value(u"content_id"_s).toString(), u"p1"_s);
    EXPECT_EQ(body.value(u"kind"_s).toString(), u"post"_s);
    EXPECT_EQ(service.requestsTo(kCollections).size(), 1);
    EXPECT_EQ(service.requestsTo(kSaved).size(), 1);
}

TEST_F(SavedOrganizerTest, ACreateSendsTheEmojiAndAppendsTheAnswer)
{
    service.enqueue("POST", kCollections, ScriptedResponse::json(200, R"({"collection":{"id":"c9","title":"Новое"}})"));
    TaskProbe<std::optional<SavedCollectionInfo>> created(content.createSavedCollection(u"  Новое "_s));
    ASSERT_TRUE(created.wait());
    ASSERT_TRUE(created.value().has_value());
    const JsonObject body = parseJson(service.requests().last().body).toObject();
    EXPECT_EQ(body.value(u"emoji"_s).toString(), u"🔖"_s);
    EXPECT_EQ(body.value(u"title"_s).toString(), u"Новое"_s);
    ASSERT_EQ(content.savedCollections().size(), 1);
}

TEST_F(SavedOrganizerTest, ACreateAnsweredAfterASwitchIsNotAppended)
{
    service.enqueue("POST", kCollections,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"collection":{"id":"c9"}})")));
    TaskProbe<std::optional<SavedCollectionInfo>> created(content.createSavedCollection(u"Новое"_s));
    ASSERT_TRUE(service.waitForHeld(1));
    switchAccount();
    service.releaseHeld();
    ASSERT_TRUE(created.wait());
    EXPECT_FALSE(created.value().has_value());
    EXPECT_TRUE(content.savedCollections().isEmpty());
}

TEST_F(SavedOrganizerTest, TagsComeFromTheAnswer)
{
    service.enqueue("PATCH", u"/api/saved/tags/"_s, ScriptedResponse::json(200, R"({"tags":[" a ","",3]})"));
    TaskProbe<bool> saved(content.updateSavedTags(u"p1"_s, u"post"_s, {u"a"_s}));
    ASSERT_TRUE(saved.wait());
    EXPECT_TRUE(saved.value());
    EXPECT_EQ(content.savedTags().value(u"post:p1"_s), (QStringList{u"a"_s, u"3"_s}));

    service.enqueue("PATCH", u"/api/saved/tags/"_s, ScriptedResponse::json(500, "{}"));
    TaskProbe<bool> failing(content.updateSavedTags(u"p1"_s, u"post"_s, {}));
    ASSERT_TRUE(failing.wait());
    EXPECT_FALSE(failing.value());
    EXPECT_TRUE(host.error().has_value());
    EXPECT_EQ(content.savedTags().value(u"post:p1"_s).size(), 2);
}

} // namespace
} // namespace vesk::test
