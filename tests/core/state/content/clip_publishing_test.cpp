#include "tests/core/state/content/content_fixture.h"

#include "core/api/tolvane_api_exception.h"
#include "core/json/json_parser.h"
#include "core/state/content/publication_attempt.h"
#include "core/storage/preferences_store.h"
#include "tools/http_server/multipart_form.h"

#include <QFile>
#include <QTemporaryDir>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kShorts = u"/api/social/shorts/"_s;

ShortItem clipFrom(const QByteArray& json)
{
    return ShortItem::fromJson(parseJson(json).toObject());
}

VeskItem veskFrom(const QByteArray& json)
{
    return VeskItem::fromJson(parseJson(json).toObject());
}

class ClipPublishingTest : public ContentFixture {
protected:
    void SetUp() override
    {
        ContentFixture::SetUp();
        vesks.active = veskFrom(R"({"id":"news","slug":"news","viewer_permissions":["can_create_clips"]})");
        ASSERT_TRUE(folder.isValid());
        video = file(u"clip.mp4"_s, "video-bytes");
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    bool result(QCoro::Task<bool> task)
    {
        TaskProbe<bool> probe(std::move(task));
        EXPECT_TRUE(probe.wait());
        return probe.wait() && probe.value();
    }

    static QString part(const server::Request& request, const QByteArray& name)
    {
        const std::optional<server::ParsedPart> found =
            server::multipartPart(request.header("content-type"), request.body, name);
        return found ? QString::fromUtf8(found->body) : u"<none>"_s;
    }

    QTemporaryDir folder;
    QString video;
};

TEST_F(ClipPublishingTest, AClipWithoutAPosterSendsTheVideoAloneAndA415ReleasesTheId)
{
    auto attempt = std::make_shared<PublicationAttempt>();
    service.enqueue("POST", kShorts, ScriptedResponse::json(503, R"({"detail":"busy"})"));
    EXPECT_FALSE(result(content.addShort(u"клип"_s, video, std::nullopt, {}, attempt)));
    service.enqueue("POST", kShorts, ScriptedResponse::json(415, R"({"detail":"type"})"));
    EXPECT_FALSE(result(content.addShort(u"клип"_s, video, std::nullopt, {}, attempt)));
    EXPECT_FALSE(attempt->operationId().has_value());
    EXPECT_TRUE(host.preferences()->keys().isEmpty());
    service.enqueue("POST", kShorts, ScriptedResponse::json(201, R"({"short":{"id":"c1"}})"));
    EXPECT_TRUE(result(content.addShort(u"клип"_s, video, std::nullopt, {}, attempt)));
    const QList<server::Request> sent = service.requestsTo(kShorts);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(part(sent[0], "video"), u"video-bytes"_s);
    EXPECT_EQ(part(sent[0], "poster"), u"<none>"_s);
    EXPECT_EQ(part(sent[1], "publication_operation_id"), part(sent[0], "publication_operation_id"));
    EXPECT_NE(part(sent[2], "publication_operation_id"), part(sent[0], "publication_operation_id"));
    ASSERT_EQ(content.clipLists().shorts.size(), 1);
    EXPECT_EQ(content.clipLists().shorts[0].id(), u"c1"_s);
    EXPECT_EQ(content.clipLists().veskShorts.size(), 1);
}

TEST_F(ClipPublishingTest, AnAnswerWithoutAClipIdKeepsTheIdPending)
{
    service.enqueue("POST", kShorts, ScriptedResponse::json(201, R"({"short":{"title":"?"}})"));
    EXPECT_FALSE(result(content.addShort(u"клип"_s, video, std::nullopt, {})));
    EXPECT_EQ(host.error(), std::optional<QString>(u"Не получено подтверждение публикации. Повторите отправку."_s));
    int pending = 0;
    for (const QString& key : host.preferences()->keys()) {
        pending += key.startsWith(u"vesk_pending_publication_v1:"_s);
    }
    EXPECT_EQ(pending, 1);
    EXPECT_TRUE(content.clipLists().shorts.isEmpty());
}

TEST_F(ClipPublishingTest, EditsSendJsonUnlessFilesComeAndRemovingTheCoverFollowsTheForm)
{
    content.clipLists().shorts = QList<ShortItem>{clipFrom(R"({"id":"c2","title":"старый","vesk":{"id":"news"}})")};
    service.on("PATCH", u"/api/social/shorts/c2/"_s, ScriptedResponse::json(200, R"({"id":"c2","title":"новый"})"));
    EXPECT_TRUE(result(content.updateShort(u"c2"_s, {.commentsEnabled = false})));
    EXPECT_TRUE(result(content.updateShort(u"c2"_s, {.removeCover = true})));
    EXPECT_TRUE(result(content.updateShort(u"c2"_s, {.removeCover = true, .videoPath = video})));
    const QList<server::Request> sent = service.requestsTo(u"/api/social/shorts/c2/"_s);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(parseJson(sent[0].body).toObject(), parseJson(R"({"comments_enabled":false})").toObject());
    EXPECT_EQ(parseJson(sent[1].body).toObject(), parseJson(R"({"remove_poster":true})").toObject());
    EXPECT_EQ(part(sent[2], "remove_poster"), u"true"_s);
    EXPECT_EQ(part(sent[2], "video"), u"video-bytes"_s);
    EXPECT_NE(part(sent[2], "publication_operation_id"), u"<none>"_s);
    EXPECT_EQ(content.clipLists().shorts[0].title(), u"новый"_s);
}

TEST_F(ClipPublishingTest, AnEditAnsweredAfterTheClipWasDeletedIsNotPutBack)
{
    content.clipLists().shorts = QList<ShortItem>{clipFrom(R"({"id":"c3","title":"старый"})")};
    service.enqueue("PATCH", u"/api/social/shorts/c3/"_s,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"id":"c3","title":"новый"})")));
    TaskProbe<bool> editing(content.updateShort(u"c3"_s, {.title = u"новый"_s}));
    ASSERT_TRUE(service.waitForHeld(1));
    content.clipLists().deletedShortIds.insert(u"c3"_s);
    content.clipLists().shorts = QList<ShortItem>{};
    service.releaseHeld();
    ASSERT_TRUE(editing.wait());
    EXPECT_FALSE(editing.value());
    EXPECT_TRUE(content.clipLists().shorts.isEmpty());
    EXPECT_TRUE(content.clipLists().rememberedShorts.values().isEmpty());
}

TEST_F(ClipPublishingTest, ALocalClipIsChangedHereOnly)
{
    content.clipLists().veskShorts = QList<ShortItem>{
        clipFrom(R"({"id":"local-1","video_url":"https://media.vesk.test/a.mp4",)"
                 R"("playback_variants":[{"id":"hd","url":"https://media.vesk.test/hd.mp4"}]})")};
    ShortEdit change{.videoPath = u" /tmp/new.mp4 "_s};
    change.settings = parseJson(R"({"tags":" a, ,b ,","allow_duet":false})").toObject();
    EXPECT_TRUE(result(content.updateShort(u"local-1"_s, change)));
    EXPECT_TRUE(service.requests().isEmpty());
    const ShortItem stored = content.clipLists().veskShorts[0];
    EXPECT_EQ(stored.videoUrl(), u"/tmp/new.mp4"_s);
    EXPECT_TRUE(stored.playbackVariants().empty());
    EXPECT_EQ(stored.topics(), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_FALSE(stored.allowDuet());
}

TEST_F(ClipPublishingTest, WhoMayEditAClip)
{
    vesks.manageable = {veskFrom(R"({"id":"team","viewer_permissions":["can_edit_posts"]})")};
    struct Case {
        const char* clip;
        bool editable;
    };
    const Case cases[] = {
        {R"({"id":"a","author":{"id":"7"},"repost_id":"r:1"})", false},
        {R"({"id":"b","author":{"id":"7"},"can_edit":false})", false},
        {R"({"id":"c","author":{"id":"3"},"can_edit":true})", true},
        {R"({"id":"d","author":{"id":"7"}})", true},
        {R"({"id":"e","author":{"id":"3"}})", false},
        {R"({"id":"f","author":{"id":"3"},"vesk":{"id":"team"}})", true},
        {R"({"id":"g","author":{"id":"3"},"vesk":{"id":"other"}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        EXPECT_EQ(content.canEditShort(clipFrom(c.clip)), c.editable);
    }
    host.signOut();
    EXPECT_FALSE(content.canEditShort(clipFrom(R"({"id":"d","author":{"id":"7"}})")));
}

TEST(SettingsStringList, ListsAndCommaTexts)
{
    EXPECT_EQ(settingsStringList(parseJson(R"([" a ","",2])")), (QStringList{u"a"_s, u"2"_s}));
    EXPECT_EQ(settingsStringList(JsonValue(u"x, ,y"_s)), (QStringList{u"x"_s, u"y"_s}));
    EXPECT_TRUE(settingsStringList(JsonValue(u"  "_s)).isEmpty());
    EXPECT_TRUE(settingsStringList(JsonValue()).isEmpty());
}

} // namespace
} // namespace vesk::test
