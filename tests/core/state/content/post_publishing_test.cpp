#include "tests/core/state/content/content_fixture.h"

#include "core/api/tolvane_api_exception.h"
#include "core/json/json_parser.h"
#include "core/state/content/publication_attempt.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/util/random_source.h"
#include "tools/http_server/multipart_form.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kPostsPath = u"/api/social/posts/"_s;
const QString kPendingPrefix = u"vesk_pending_publication_v1:"_s;

VeskItem publishingVesk(const char* id)
{
    return VeskItem::fromJson(parseJson(QByteArray(R"({"id":")") + id + R"(","slug":")" + id
                                        + R"(","viewer_permissions":["can_publish_posts","can_create_posts","can_schedule_posts"]})")
                                  .toObject());
}

QByteArray postAnswer(const char* id, const char* status = "published")
{
    return QByteArray(R"({"post":{"id":")") + id + R"(","text":"с сервера","status":")" + status + R"("}})";
}

class PostPublishingTest : public ContentFixture {
protected:
    void SetUp() override
    {
        ContentFixture::SetUp();
        vesks.active = publishingVesk("news");
        vesks.manageable = {*vesks.active, publishingVesk("sport")};
        ASSERT_TRUE(folder.isValid());
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    QStringList files(int count, const QString& stem)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            paths << file(stem + QString::number(i) + u".jpg"_s, QByteArray("img") + QByteArray::number(i));
        }
        return paths;
    }

    bool publish(const QString& caption, const JsonObject& fields, std::shared_ptr<PublicationAttempt> attempt = {},
                 const QStringList& images = {}, const QStringList& videos = {},
                 std::optional<QString> veskId = std::nullopt)
    {
        TaskProbe<bool> done(content.addPost(caption, veskId, fields, std::move(attempt), images, videos));
        EXPECT_TRUE(done.wait());
        return done.wait() && done.value();
    }

    // The multipart text part or JSON field of the n-th POST.
    QString sentField(int n, const QByteArray& name) const
    {
        const server::Request request = service.requestsTo(kPostsPath).at(n);
        const QByteArray type = request.header("content-type");
        if (type.startsWith("multipart/")) {
            const std::optional<server::ParsedPart> part = server::multipartPart(type, request.body, name);
            return part ? QString::fromUtf8(part->body) : QString();
        }
        return parseJson(request.body).toObject().value(QString::fromLatin1(name)).toString();
    }

    [[nodiscard]] QStringList pendingKeys() const
    {
        QStringList keys;
        for (const QString& key : host.preferences()->keys()) {
            if (key.startsWith(kPendingPrefix)) {
                keys << key;
            }
        }
        return keys;
    }

    QTemporaryDir folder;
};

TEST_F(PostPublishingTest, TenFilesAreSentAndElevenFailBeforeAnyRequest)
{
    const QStringList images = files(6, u"i"_s);
    const QStringList videos = files(5, u"v"_s);
    EXPECT_FALSE(publish(u"много"_s, {}, {}, images, videos));
    EXPECT_EQ(host.error(), std::optional<QString>(u"В публикации может быть до 10 медиафайлов."_s));
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_TRUE(content.posts().isEmpty());
    EXPECT_TRUE(content.veskPosts().isEmpty());

    service.enqueue("POST", kPostsPath, ScriptedResponse::json(201, postAnswer("p10")));
    QStringList withBlanks = images.mid(0, 5);
    withBlanks << u"  "_s << QString();
    ASSERT_TRUE(publish(u"десять"_s, {}, {}, withBlanks, videos));
    const server::Request request = service.requestsTo(kPostsPath).at(0);
    bool ok = false;
    const QList<server::ParsedPart> parts =
        server::parseMultipart(request.body, server::boundaryOf(request.header("content-type")), &ok);
    ASSERT_TRUE(ok);
    int imageParts = 0;
    int videoParts = 0;
    for (const server::ParsedPart& part : parts) {
        imageParts += part.name() == "images";
        videoParts += part.name() == "videos";
    }
    EXPECT_EQ(imageParts, 5);
    EXPECT_EQ(videoParts, 5);
    EXPECT_EQ(sentField(0, "vesk_id"), u"news"_s);
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s)
                    .match(sentField(0, "publication_operation_id"))
                    .hasMatch());
    ASSERT_EQ(content.posts().size(), 1);
    EXPECT_EQ(content.posts()[0].id(), u"p10"_s);
    EXPECT_TRUE(pendingKeys().isEmpty());
}

TEST_F(PostPublishingTest, ABlankCaptionIsNotSentButTheOptimisticCopyShowsIt)
{
    service.enqueue("POST", kPostsPath, ScriptedResponse::held(ScriptedResponse::json(201, postAnswer("p1"))));
    TaskProbe<bool> done(content.addPost(u"   "_s, std::nullopt, JsonObject{{u"title"_s, u"Заголовок"_s}}));
    ASSERT_TRUE(service.waitForHeld(1));
    ASSERT_EQ(content.posts().size(), 1);
    EXPECT_TRUE(content.posts()[0].id().startsWith(u"local-"_s));
    EXPECT_EQ(content.posts()[0].text(), u"   "_s);
    EXPECT_EQ(content.posts()[0].title(), u"Заголовок"_s);
    EXPECT_EQ(content.veskPosts().size(), 1);
    service.releaseHeld();
    ASSERT_TRUE(done.wait());
    EXPECT_TRUE(done.value());
    const JsonObject body = parseJson(service.requestsTo(kPostsPath).at(0).body).toObject();
    EXPECT_FALSE(body.contains(u"caption"));
    EXPECT_EQ(body.value(u"title").toString(), u"Заголовок"_s);
    ASSERT_EQ(content.posts().size(), 1);
    EXPECT_EQ(content.posts()[0].id(), u"p1"_s);
}

TEST_F(PostPublishingTest, TransientFailuresKeepTheOperationIdAndFinalOnesReleaseIt)
{
    const QStringList images{file(u"a.jpg"_s, "image-bytes")};
    const JsonObject fields{{u"title"_s, u"Т"_s}};
    auto attempt = std::make_shared<PublicationAttempt>();
    service.enqueue("POST", kPostsPath, ScriptedResponse::cutMidBody(postAnswer("p1"), 3));
    EXPECT_FALSE(publish(u"текст"_s, fields, attempt, images));
    service.enqueue("POST", kPostsPath, ScriptedResponse::json(503, R"({"detail":"busy"})"));
    EXPECT_FALSE(publish(u"текст"_s, fields, attempt, images));
    EXPECT_TRUE(content.posts().isEmpty());
    ASSERT_EQ(service.requestsTo(kPostsPath).size(), 2);
    const QString first = sentField(0, "publication_operation_id");
    EXPECT_EQ(sentField(1, "publication_operation_id"), first);
    EXPECT_EQ(pendingKeys().size(), 1);

    // Another editor (or the program started again) with the same content.
    ContentPart restarted{host, vesks};
    service.enqueue("POST", kPostsPath, ScriptedResponse::json(503, R"({"detail":"busy"})"));
    TaskProbe<bool> again(restarted.addPost(u"текст"_s, std::nullopt, fields, std::make_shared<PublicationAttempt>(),
                                            images, {}));
    ASSERT_TRUE(again.wait());
    EXPECT_FALSE(again.value());
    EXPECT_EQ(sentField(2, "publication_operation_id"), first);

    service.enqueue("POST", kPostsPath, ScriptedResponse::json(422, R"({"detail":"invalid"})"));
    EXPECT_FALSE(publish(u"текст"_s, fields, attempt, images));
    EXPECT_EQ(sentField(3, "publication_operation_id"), first);
    EXPECT_TRUE(pendingKeys().isEmpty());

    service.enqueue("POST", kPostsPath, ScriptedResponse::json(201, postAnswer("p1")));
    EXPECT_TRUE(publish(u"текст"_s, fields, attempt, images));
    EXPECT_NE(sentField(4, "publication_operation_id"), first);
}

TEST_F(PostPublishingTest, APreparedAttemptRefusesAnotherVesk)
{
    auto attempt = std::make_shared<PublicationAttempt>();
    service.enqueue("POST", kPostsPath, ScriptedResponse::json(503, R"({"detail":"busy"})"));
    EXPECT_FALSE(publish(u"текст"_s, {}, attempt));
    EXPECT_FALSE(publish(u"текст"_s, {}, attempt, {}, {}, u"sport"_s));
    EXPECT_EQ(host.error(),
              std::optional<QString>(u"Публикация относится к другому аккаунту или веску. Откройте редактор заново."_s));
    EXPECT_EQ(service.requestsTo(kPostsPath).size(), 1);
    EXPECT_TRUE(content.posts().isEmpty());
}

TEST_F(PostPublishingTest, AnAnswerWithoutAnIdKeepsTheIdPending)
{
    service.enqueue("POST", kPostsPath, ScriptedResponse::json(201, R"({"post":{"text":"?"}})"));
    EXPECT_FALSE(publish(u"текст"_s, {}));
    EXPECT_EQ(host.error(), std::optional<QString>(u"Не получено подтверждение публикации. Повторите отправку."_s));
    EXPECT_EQ(pendingKeys().size(), 1);
    EXPECT_TRUE(content.posts().isEmpty());
}

TEST_F(PostPublishingTest, StatusDecidesWhereTheCopyStands)
{
    service.enqueue("POST", kPostsPath,
                    ScriptedResponse::held(ScriptedResponse::json(201, postAnswer("p2", "scheduled"))));
    TaskProbe<bool> scheduled(content.addPost(u"позже"_s, std::nullopt,
                                              JsonObject{{u"status"_s, u" Scheduled "_s},
                                                         {u"scheduled_at"_s, u"2030-01-01T10:00:00Z"_s}}));
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_TRUE(content.posts().isEmpty());
    EXPECT_TRUE(content.draftPosts().isEmpty());
    service.releaseHeld();
    ASSERT_TRUE(scheduled.wait());
    EXPECT_TRUE(scheduled.value());
    EXPECT_TRUE(content.posts().isEmpty());
    EXPECT_TRUE(content.veskPosts().isEmpty());
    EXPECT_TRUE(content.draftPosts().isEmpty());

    service.enqueue("POST", kPostsPath, ScriptedResponse::json(201, postAnswer("d1", "draft")));
    ASSERT_TRUE(publish(u"черновик"_s, JsonObject{{u"status"_s, u"draft"_s}}));
    ASSERT_EQ(content.draftPosts().size(), 1);
    EXPECT_EQ(content.draftPosts()[0].id(), u"d1"_s);
    EXPECT_TRUE(content.posts().isEmpty());

    // A copy of the same post a load brought meanwhile is replaced, not doubled.
    content.setVeskPosts({PostItem::fromJson(parseJson(R"({"id":"p3","text":"из ленты"})").toObject())});
    service.enqueue("POST", kPostsPath, ScriptedResponse::json(201, postAnswer("p3")));
    ASSERT_TRUE(publish(u"новый"_s, {}));
    ASSERT_EQ(content.veskPosts().size(), 1);
    EXPECT_EQ(content.veskPosts()[0].text(), u"с сервера"_s);
}

TEST_F(PostPublishingTest, APostDeletedWhileItsAnswerIsHeldStaysDeleted)
{
    service.enqueue("POST", kPostsPath, ScriptedResponse::held(ScriptedResponse::json(201, postAnswer("p7"))));
    service.on("DELETE", u"/api/social/posts/p7/"_s, ScriptedResponse::json(204, ""));
    TaskProbe<bool> done(content.addPost(u"текст"_s, std::nullopt, {}));
    ASSERT_TRUE(service.waitForHeld(1));
    const PostItem local = content.posts()[0];
    content.markPostDeleted(local.id(), local.publicationKey());
    content.pruneDeletedPostCopies();
    service.releaseHeld();
    ASSERT_TRUE(done.wait());
    EXPECT_TRUE(content.posts().isEmpty());
    EXPECT_TRUE(content.veskPosts().isEmpty());
    EXPECT_TRUE(content.deletedPostIds().contains(u"p7"_s));
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo(u"/api/social/posts/p7/"_s).size() == 1; }));
    EXPECT_EQ(service.requestsTo(u"/api/social/posts/p7/"_s)[0].method, QByteArray("DELETE"));
}

TEST_F(PostPublishingTest, ACardDeletedDuringItsPublicationDoesNotReturn)
{
    service.enqueue("POST", kPostsPath, ScriptedResponse::held(ScriptedResponse::json(201, postAnswer("p8"))));
    service.on("DELETE", u"/api/social/posts/p8/"_s, ScriptedResponse::json(204, ""));
    TaskProbe<bool> done(content.addPost(u"текст"_s, std::nullopt, {}));
    ASSERT_TRUE(service.waitForHeld(1));
    TaskProbe<bool> deleted(content.deletePostPublication(content.posts()[0]));
    ASSERT_TRUE(deleted.wait());
    EXPECT_TRUE(deleted.value());
    EXPECT_TRUE(content.posts().isEmpty());
    service.releaseHeld();
    ASSERT_TRUE(done.wait());
    EXPECT_TRUE(content.posts().isEmpty());
    EXPECT_TRUE(content.veskPosts().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo(u"/api/social/posts/p8/"_s).size() == 1; }));
    EXPECT_EQ(service.requestsTo(u"/api/social/posts/p8/"_s)[0].method, QByteArray("DELETE"));
}

TEST_F(PostPublishingTest, AMissingFileFailsInTheClientAndLeavesNoCopy)
{
    EXPECT_FALSE(publish(u"текст"_s, {}, {}, {folder.filePath(u"absent.jpg"_s)}));
    ASSERT_TRUE(host.error().has_value());
    EXPECT_TRUE(host.error()->contains(u"Upload file not found"_s));
    EXPECT_TRUE(content.posts().isEmpty());
    EXPECT_TRUE(service.requestsTo(kPostsPath).isEmpty());
}

TEST_F(PostPublishingTest, TheFingerprintIgnoresFieldOrderAndFollowsEveryByte)
{
    const QString path = file(u"f.jpg"_s, "abcdef");
    const MultipartFields ab{{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}};
    const MultipartFields ba{{u"b"_s, u"2"_s}, {u"a"_s, u"1"_s}};
    const auto print = [&](const MultipartFields& fields, const QStringList& media,
                           std::optional<QStringList> identities = std::nullopt) {
        TaskProbe<QString> text(publicationFingerprint(u"7"_s, u"news"_s, u"post"_s, fields, media, identities));
        EXPECT_TRUE(text.wait());
        return text.value();
    };
    const QString first = print(ab, {path});
    EXPECT_EQ(first, print(ba, {path}));
    EXPECT_EQ(first, uR"(["7","news","post",{"a":"1","b":"2"},[{"size":6,"sha256":")"_s
                         + QString::fromLatin1(QCryptographicHash::hash("abcdef", QCryptographicHash::Sha256).toHex())
                         + uR"("}]])"_s);
    file(u"f.jpg"_s, "abcdeg");
    EXPECT_NE(print(ab, {path}), first);
    const QString absent = folder.filePath(u"gone.mp4"_s);
    EXPECT_TRUE(print(ab, {absent}).contains(absent));
    EXPECT_TRUE(print(ab, {absent}, QStringList{u"picked:1"_s}).contains(u"\"picked:1\""_s));
}

TEST(StringFields, EveryValueTakesItsTextForm)
{
    const JsonObject fields = parseJson(R"({"none":null,"map":{"k":1},"tags":[" a ","", "b",3],)"
                                        R"("nested":[["x"]],"flag":true,"ratio":3.0,"count":12,"blank":"  ",)"
                                        R"("empty":[" "],"text":" слово "})")
                                  .toObject();
    const MultipartFields expected{{u"map"_s, uR"({"k":1})"_s}, {u"tags"_s, u"a,b,3"_s},
                                   {u"nested"_s, uR"([["x"]])"_s}, {u"flag"_s, u"true"_s},
                                   {u"ratio"_s, u"3.0"_s},       {u"count"_s, u"12"_s},
                                   {u"text"_s, u"слово"_s}};
    EXPECT_EQ(stringFields(fields), expected);
}

TEST(PublicationAttempt, APreparedIdIsAnsweredAgainUntilAFinalRejectionForgetsIt)
{
    auto store = std::make_shared<InMemoryPreferencesStore>();
    SeededRandom random(3);
    PublicationAttempt attempt;
    TaskProbe<QString> first(attempt.prepare(store, random, u"7"_s, u"news"_s, {}, {}, u"short"_s));
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(store->keys().size(), 1);
    TaskProbe<QString> again(attempt.prepare(store, random, u"7"_s, u"news"_s, {{u"changed"_s, u"1"_s}}, {}, u"short"_s));
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(again.value(), first.value());
    EXPECT_EQ(attempt.operationId(), std::optional<QString>(first.value()));
    attempt.rejected(std::make_exception_ptr(TolvaneApiException(415, u"type"_s)));
    EXPECT_TRUE(store->keys().isEmpty());
}

} // namespace
} // namespace vesk::test
