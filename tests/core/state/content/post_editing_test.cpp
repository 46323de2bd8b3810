#include "tests/core/state/content/content_fixture.h"

#include "core/api/tolvane_api_exception.h"
#include "core/json/json_parser.h"
#include "core/state/content/publication_attempt.h"
#include "tools/http_server/multipart_form.h"

#include <QFile>
#include <QTemporaryDir>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

PostItem postFrom(const QByteArray& json)
{
    return PostItem::fromJson(parseJson(json).toObject());
}

const QByteArray kShown = R"({"id":"p1","title":"Заголовок","text":"текст","status":"published",)"
                          R"("media_urls":["https://media.vesk.test/a.jpg"],"link_url":"https://vesk.test/x",)"
                          R"("vesk":{"id":"news","slug":"news"}})";

class PostEditingTest : public ContentFixture {
protected:
    bool edit(const QString& id, std::optional<bool> comments, PostEdit change = {}, const PostItem& given = {})
    {
        TaskProbe<bool> done(content.updatePost(id, comments, given, std::move(change)));
        EXPECT_TRUE(done.wait());
        return done.wait() && done.value();
    }

    QString part(const server::Request& request, const QByteArray& name) const
    {
        const std::optional<server::ParsedPart> found =
            server::multipartPart(request.header("content-type"), request.body, name);
        return found ? QString::fromUtf8(found->body) : u"<none>"_s;
    }

    QTemporaryDir folder;
};

TEST_F(PostEditingTest, ACommentSwitchAloneSendsOnlyItAndKeepsTheRest)
{
    const PostItem shown = postFrom(kShown);
    content.setVeskPosts({shown});
    service.enqueue("PATCH", u"/api/social/posts/p1/"_s,
                    ScriptedResponse::json(200, R"({"post":{"id":"p1","status":"published","comments_enabled":false}})"));
    ASSERT_TRUE(edit(u"p1"_s, false));
    const server::Request sent = service.requestsTo(u"/api/social/posts/p1/"_s).at(0);
    EXPECT_EQ(parseJson(sent.body).toObject(), parseJson(R"({"comments_enabled":false})").toObject());
    ASSERT_EQ(content.posts().size(), 1);
    const PostItem stored = content.posts()[0];
    EXPECT_FALSE(stored.commentsEnabled());
    EXPECT_EQ(stored.title(), u"Заголовок"_s);
    EXPECT_EQ(stored.mediaUrls(), shown.mediaUrls());
    EXPECT_EQ(stored.linkAttachment(), shown.linkAttachment());
}

TEST_F(PostEditingTest, ANewImageGoesAsMultipartWithTheSameIdOnARetry)
{
    ASSERT_TRUE(folder.isValid());
    const QString image = folder.filePath(u"new.jpg"_s);
    QFile out(image);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("jpeg");
    out.close();
    content.setVeskPosts({postFrom(kShown)});
    auto attempt = std::make_shared<PublicationAttempt>();
    service.enqueue("PATCH", u"/api/social/posts/p1/"_s, ScriptedResponse::cutMidBody(R"({"id":"p1"})", 2));
    service.enqueue("PATCH", u"/api/social/posts/p1/"_s, ScriptedResponse::json(200, R"({"id":"p1","status":"published"})"));
    const auto change = [&] {
        return PostEdit{.attempt = attempt, .text = u""_s, .imagePaths = QStringList{image, u" "_s}};
    };
    EXPECT_FALSE(edit(u"p1"_s, std::nullopt, change()));
    EXPECT_EQ(attempt->kind(), u"post_edit:p1"_s);
    EXPECT_TRUE(edit(u"p1"_s, std::nullopt, change()));
    const QList<server::Request> sent = service.requestsTo(u"/api/social/posts/p1/"_s);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].header("content-type").startsWith("multipart/form-data"));
    EXPECT_EQ(part(sent[0], "caption"), u""_s);
    EXPECT_EQ(part(sent[0], "images"), u"jpeg"_s);
    EXPECT_NE(part(sent[0], "publication_operation_id"), u"<none>"_s);
    EXPECT_EQ(part(sent[1], "publication_operation_id"), part(sent[0], "publication_operation_id"));
    EXPECT_FALSE(attempt->operationId().has_value());
}

TEST_F(PostEditingTest, TheStatusDecidesTheListsAfterAnEdit)
{
    const PostItem draft = postFrom(R"({"id":"d1","status":"draft"})");
    content.setDraftPosts({draft});
    content.setVeskPosts({postFrom(R"({"id":"v0","status":"published"})")});
    service.enqueue("PATCH", u"/api/social/posts/d1/"_s, ScriptedResponse::json(200, R"({"id":"d1","status":"published"})"));
    ASSERT_TRUE(edit(u"d1"_s, std::nullopt, {.status = u"published"_s}));
    EXPECT_TRUE(content.draftPosts().isEmpty());
    ASSERT_EQ(content.posts().size(), 1);
    EXPECT_EQ(content.veskPosts()[0].id(), u"d1"_s);
    EXPECT_EQ(content.veskPosts().size(), 2);

    service.enqueue("PATCH", u"/api/social/posts/d1/"_s, ScriptedResponse::json(200, R"({"id":"d1","status":"scheduled"})"));
    ASSERT_TRUE(edit(u"d1"_s, std::nullopt, {.status = u"scheduled"_s}));
    EXPECT_TRUE(content.posts().isEmpty());
    EXPECT_EQ(content.veskPosts().size(), 1);
    EXPECT_TRUE(content.draftPosts().isEmpty());
}

TEST_F(PostEditingTest, ALocalCopyIsChangedHereOnly)
{
    content.setVeskPosts({postFrom(R"({"id":"local-5","text":"старый","link_url":"https://vesk.test/x"})")});
    PostEdit change{.text = u"новый"_s, .clearLink = true};
    change.videoPaths = {u"/tmp/clip.mp4"_s};
    ASSERT_TRUE(edit(u"local-5"_s, std::nullopt, change));
    EXPECT_TRUE(service.requests().isEmpty());
    const PostItem stored = content.posts()[0];
    EXPECT_EQ(stored.text(), u"новый"_s);
    EXPECT_FALSE(stored.linkAttachment().hasUrl());
    ASSERT_EQ(stored.mediaItems().size(), 1u);
    EXPECT_EQ(stored.mediaItems()[0].videoUrl(), u"/tmp/clip.mp4"_s);
    EXPECT_EQ(stored.mediaUrls(), QStringList{u"/tmp/clip.mp4"_s});

    PostEdit many;
    many.videoPaths = QStringList(11, u"/tmp/v.mp4"_s);
    EXPECT_FALSE(edit(u"local-5"_s, std::nullopt, many));
    EXPECT_EQ(host.error(), std::optional<QString>(u"В публикации может быть до 10 медиафайлов."_s));
}

TEST_F(PostEditingTest, DraftsLoadForAVeskWithAnId)
{
    content.setDraftPosts({postFrom(R"({"id":"old","status":"draft"})")});
    VeskItem::Fields unnamed;
    unnamed.id = u"  "_s;
    TaskProbe<QList<PostItem>> blank(content.loadPostDrafts(VeskItem(unnamed)));
    ASSERT_TRUE(blank.wait());
    EXPECT_TRUE(blank.value().isEmpty());
    EXPECT_TRUE(content.draftPosts().isEmpty());
    EXPECT_TRUE(service.requests().isEmpty());

    service.enqueue("GET", u"/api/social/posts/"_s,
                    ScriptedResponse::json(200, R"({"items":[{"id":"d2","status":"draft"},{"text":"без id"}]})"));
    TaskProbe<QList<PostItem>> loaded(
        content.loadPostDrafts(VeskItem::fromJson(parseJson(R"({"id":"news&x","slug":"news"})").toObject())));
    ASSERT_TRUE(loaded.wait());
    ASSERT_EQ(loaded.value().size(), 1);
    EXPECT_EQ(loaded.value()[0].id(), u"d2"_s);
    ASSERT_NE(loaded.value()[0].vesk(), nullptr);
    EXPECT_EQ(service.requests().at(0).rawQuery, QByteArray("vesk_id=news%26x&status=draft&limit=60"));
}

TEST(PostUpdateFields, NothingIsTrimmedAndEmptiesAreSent)
{
    const JsonObject change = parseJson(R"({"none":null,"caption":"","title":" т ","tags":["a","",3],)"
                                        R"("clear_link":true,"ad_disclosure":{"is_ad":false},"ratio":3.0})")
                                  .toObject();
    const MultipartFields expected{{u"caption"_s, u""_s},        {u"title"_s, u" т "_s},
                                   {u"tags"_s, u"a,,3"_s},       {u"clear_link"_s, u"true"_s},
                                   {u"ad_disclosure"_s, uR"({"is_ad":false})"_s}, {u"ratio"_s, u"3.0"_s}};
    EXPECT_EQ(postUpdateMultipartFields(change), expected);
}

} // namespace
} // namespace vesk::test
