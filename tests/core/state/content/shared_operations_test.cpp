#include "core/json/json_parser.h"
#include "core/state/content/active_vesk_rules.h"
#include "core/state/content/post_update_merge.h"
#include "tests/core/state/content/content_fixture.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

VeskItem sharedVesk(const QString& id, qint64 subscribers = 0, QStringList permissions = {}, bool personal = false)
{
    VeskItem::Fields f;
    f.id = id;
    f.slug = id;
    f.title = u"Канал "_s + id;
    f.subscribers = subscribers;
    f.viewerPermissions = std::move(permissions);
    f.personalProfileFlag = personal;
    return VeskItem(f);
}

PostItem shownPost()
{
    PostItem::Fields f;
    f.id = u"p1"_s;
    f.title = u"Заголовок"_s;
    f.mediaUrl = u"https://media.vesk.test/a.jpg"_s;
    f.linkAttachment = PostLinkAttachment(u"https://vesk.test/a"_s);
    f.likes = 10;
    f.views = 100;
    f.reposts = 4;
    f.liked = true;
    f.repostText = u"Смотрите"_s;
    f.vesk = sharedVesk(u"mine"_s);
    return PostItem(f);
}

TEST(MergePostUpdate, KeepsWhatWasAskedUnlessTheServiceLockedThePost)
{
    struct Case {
        const char* name;
        bool locked;
        bool keep;
        QString title;
        QString mediaUrl;
        QString link;
    };
    const Case cases[] = {
        {"kept", false, true, u"Заголовок"_s, u"https://media.vesk.test/a.jpg"_s, u"https://vesk.test/a"_s},
        {"not asked", false, false, {}, {}, {}},
        {"locked", true, true, {}, {}, {}},
    };
    for (const Case& c : cases) {
        PostItem::Fields f;
        f.id = u"p1"_s;
        f.isLocked = c.locked;
        f.likes = 12;
        const PostItem merged = mergePostUpdate(shownPost(), PostItem(f), c.keep, c.keep, c.keep, std::nullopt);
        EXPECT_EQ(merged.title(), c.title) << c.name;
        EXPECT_EQ(merged.mediaUrl(), c.mediaUrl) << c.name;
        EXPECT_EQ(merged.linkAttachment().url(), c.link) << c.name;
        EXPECT_EQ(merged.likes(), 12) << c.name;
        EXPECT_EQ(merged.repostText(), u"Смотрите"_s) << c.name;
        ASSERT_NE(merged.vesk(), nullptr) << c.name;
        EXPECT_EQ(merged.vesk()->id(), u"mine"_s) << c.name;
    }
}

TEST(MergePostUpdate, ARepostKeepsTheReposterCountersAndAMissingVeskComesFromTheActiveOne)
{
    PostItem::Fields shown = shownPost().fields();
    shown.repostId = u"r1"_s;
    PostItem::Fields fresh;
    fresh.likes = 99;
    fresh.reposts = 7;
    fresh.canEdit = true;
    fresh.vesk = sharedVesk(u"original"_s);
    const PostItem merged = mergePostUpdate(PostItem(shown), PostItem(fresh), false, false, false, std::nullopt);
    EXPECT_EQ(merged.id(), u"p1"_s);
    EXPECT_EQ(merged.repostId(), u"r1"_s);
    EXPECT_EQ(merged.likes(), 10);
    EXPECT_EQ(merged.views(), 100);
    EXPECT_TRUE(merged.liked());
    EXPECT_EQ(merged.reposts(), 0);
    EXPECT_FALSE(merged.canEdit());
    EXPECT_EQ(merged.vesk()->id(), u"mine"_s);

    PostItem::Fields bare;
    bare.id = u"p2"_s;
    const PostItem adopted = mergePostUpdate(PostItem(bare), PostItem(bare), false, false, false, sharedVesk(u"active"_s));
    ASSERT_NE(adopted.vesk(), nullptr);
    EXPECT_EQ(adopted.vesk()->id(), u"active"_s);
}

TEST(ActiveVeskRules, RecommendableVesksSkipPersonalPagesAndRepeatsMostSubscribedFirst)
{
    const QList<VeskItem> known{sharedVesk(u"a"_s, 5), sharedVesk(u"me"_s, 900, {}, true), sharedVesk(u"b"_s, 50),
                                sharedVesk(u"a"_s, 70), sharedVesk(u"qa_lab"_s, 1000)};
    QStringList ids;
    for (const VeskItem& vesk : recommendableVesks(known)) {
        ids << vesk.id();
    }
    EXPECT_EQ(ids, (QStringList{u"b"_s, u"a"_s}));
}

TEST(ActiveVeskRules, TheActiveVeskIdGoesInFrontUnlessTheBodyNamesAVesk)
{
    const JsonObject body = parseJson(R"({"text":"Привет"})").toObject();
    const JsonObject named = withActiveVesk(body, sharedVesk(u"v1"_s));
    ASSERT_EQ(named.keys(), (QStringList{u"vesk_id"_s, u"text"_s}));
    EXPECT_EQ(named.value(u"vesk_id").toString(), u"v1"_s);
    const JsonObject bySlug = parseJson(R"({"vesk_slug":"x"})").toObject();
    EXPECT_EQ(withActiveVesk(bySlug, sharedVesk(u"v1"_s)), bySlug);
    EXPECT_EQ(withActiveVesk(body, std::nullopt), body);
    EXPECT_EQ(withActiveVesk(body, sharedVesk({})), body);
}

TEST(ActiveVeskRules, RequireActiveVeskExplainsWhatIsMissing)
{
    FakeStateHost host;
    const QList<VeskItem> manageable{sharedVesk(u"team"_s, 0, {u"can_publish"_s})};
    struct Case {
        const char* name;
        QString label;
        std::optional<QString> veskId;
        QString permission;
        std::optional<VeskItem> active;
        bool allowed;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"no vesk", {}, std::nullopt, {}, std::nullopt, false,
         u"Сначала создайте веск: публикации выходят только от канала."_s},
        {"active, no permission asked", {}, std::nullopt, {}, sharedVesk(u"mine"_s), true, std::nullopt},
        {"labelled refusal", u"публикация"_s, std::nullopt, u"can_publish"_s, sharedVesk(u"mine"_s), false,
         u"Нет прав: публикация."_s},
        {"unlabelled refusal", {}, std::nullopt, u"can_publish"_s, sharedVesk(u"mine"_s), false,
         u"Нет прав для этого действия в активном веске."_s},
        {"manageable by id", {}, u"team"_s, u"can_publish"_s, std::nullopt, true, std::nullopt},
        {"unknown id", {}, u"other"_s, {}, sharedVesk(u"mine"_s), false,
         u"Сначала создайте веск: публикации выходят только от канала."_s},
    };
    for (const Case& c : cases) {
        host.setError(std::nullopt);
        const int emits = host.emits;
        EXPECT_EQ(requireActiveVesk(host, c.label, c.veskId, c.permission, c.active, manageable), c.allowed) << c.name;
        EXPECT_EQ(host.error(), c.error) << c.name;
        EXPECT_EQ(host.emits - emits, c.allowed ? 0 : 1) << c.name;
    }
}

class VideoProgressTest : public ContentFixture {};

TEST_F(VideoProgressTest, OneLoopPerVideoSendsOnlyTheNewestValues)
{
    const QString path = u"/api/video/v1/progress/"_s;
    service.enqueue("POST", path, ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    service.enqueue("POST", path, ScriptedResponse::json(500, "{}"));
    TaskProbe<void> first(content.saveVideoProgress(u" v1 "_s, 60'000, 1'000, 1'000));
    ASSERT_TRUE(service.waitForHeld(1));
    TaskProbe<void> second(content.saveVideoProgress(u"v1"_s, 60'000, 2'000, 2'000));
    TaskProbe<void> third(content.saveVideoProgress(u"v1"_s, 60'000, -3, 3'000));
    service.releaseHeld();
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    ASSERT_TRUE(third.wait());
    EXPECT_FALSE(third.failed());
    const QList<RecordedRequest> sent = service.requestsTo(path);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].body, QByteArray(R"({"progress_ms":1000,"duration_ms":60000,"watch_ms":1000})"));
    EXPECT_EQ(sent[1].body, QByteArray(R"({"progress_ms":0,"duration_ms":60000,"watch_ms":3000})"));

    ASSERT_TRUE(TaskProbe<void>(content.saveVideoProgress(u"  "_s, 1, 1, 1)).wait());
    host.signOut();
    ASSERT_TRUE(TaskProbe<void>(content.saveVideoProgress(u"v1"_s, 1, 1, 1)).wait());
    EXPECT_EQ(service.requests().size(), 2);
}

} // namespace
} // namespace vesk::test
