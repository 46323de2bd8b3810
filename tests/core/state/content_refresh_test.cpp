#include "core/state/chat/neutral_app_state_chat.h"
#include "core/state/community/neutral_app_state_community.h"
#include "core/state/security/app_state_security.h"
#include "core/state/content/content_part.h"
#include "core/state/vesks/neutral_app_state_vesks.h"
#include "core/state/failure_text.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/fake_timer_source.h"
#include "tests/core/state/network_state_test.h"
#include "tests/core/state/running_task.h"
#include "tests/support/wait_until.h"

namespace vesk {
namespace {

using namespace Qt::StringLiterals;
using test::ScriptedResponse;

VeskItem refreshActiveVesk()
{
    VeskItem::Fields f;
    f.id = u"news"_s;
    f.slug = u"news"_s;
    f.title = u"Новости"_s;
    f.viewerRole = u"owner"_s;
    return VeskItem(f);
}

QByteArray refreshPost(const char* id)
{
    return QByteArray(R"({"id":")") + id + R"(","text":"Запись","vesk":{"id":"news","slug":"news","title":"Новости"}})";
}

QStringList refreshPostIds(const QList<PostItem>& posts)
{
    QStringList ids;
    for (const PostItem& p : posts) {
        ids << p.id();
    }
    return ids;
}

QByteArray refreshClip(const char* id)
{
    return QByteArray(R"({"id":")") + id
        + R"(","video_url":"https://media.vesk.test/c.mp4","vesk":{"id":"news","slug":"news","title":"Новости"}})";
}

class ContentRefreshTest : public test::NetworkStateTest {};

// The whole refresh over the real content part: every list it fills is
// filled from the service's answers, the active vesk's included.
TEST_F(ContentRefreshTest, AFullRefreshWithAnActiveVeskFillsEveryContentList)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    auto secure = std::make_shared<InMemorySecureStore>();
    FakeClock clock;
    auto timers = std::make_shared<FakeTimerSource>(clock);
    AsyncRuntime runtime;
    QStringList spawnErrors;
    runtime.setSpawnErrorHook([&spawnErrors](std::exception_ptr error) { spawnErrors.append(failureText(error)); });
    AppStateServices services;
    services.preferences = preferences;
    services.secureStore = secure;
    services.api.baseUrl = u"https://api.vesk.test/api"_s;
    services.timers = timers;
    services.runtime = &runtime;
    services.vesks = [](AppState&) {
        auto vesks = std::make_unique<NeutralAppStateVesks>();
        vesks->vesks = {refreshActiveVesk()};
        vesks->manageable = {refreshActiveVesk()};
        vesks->active = refreshActiveVesk();
        return vesks;
    };
    services.chat = [](AppState& owner) { return std::make_unique<NeutralAppStateChat>(owner); };
    AppState state(std::move(services));
    auto* content = dynamic_cast<ContentPart*>(&state.content());
    ASSERT_NE(content, nullptr);

    state.setSessionCredentials(u"tok"_s, u"Token"_s, u"sid"_s);
    state.enterRealMode();
    answerProfile();
    service.on("GET", u"/api/feed/"_s, ScriptedResponse::json(200, "{\"posts\":[" + refreshPost("home") + "]}"));
    service.on("GET", u"/api/social/shorts/feed/"_s,
               ScriptedResponse::json(200, "{\"results\":[" + refreshClip("c1") + "," + refreshClip("c2") + "]}"));
    service.on("GET", u"/api/social/discover/"_s,
               ScriptedResponse::json(200, "{\"results\":{\"posts\":[" + refreshPost("cat") + "],\"shorts\":[" + refreshClip("cc")
                                               + "]},\"next_cursors\":{\"posts\":\"P2\"}}"));
    service.on("GET", u"/api/vesks/news/feed/"_s, ScriptedResponse::json(200, "{\"posts\":[" + refreshPost("own") + "]}"));
    service.on("GET", u"/api/vesks/news/clips/"_s, ScriptedResponse::json(200, "{\"clips\":[" + refreshClip("oc") + "]}"));
    service.on("GET", u"/api/social/channel/"_s,
               ScriptedResponse::json(200, R"({"results":[{"id":"k1","title":"Анонс","created_at":"2026-01-02T10:00:00Z"}]})"));
    service.on("GET", u"/api/social/drops/"_s,
               ScriptedResponse::json(200, R"({"results":[{"id":"d1","title":"Дроп","created_at":"2026-01-03T10:00:00Z"}]})"));
    service.on("GET", u"/api/live/streams/"_s,
               ScriptedResponse::json(200, R"({"results":[{"stream":{"id":"s1","status":"live","vesk":{"id":"news","title":"Новости"}}}]})"));
    service.on("GET", u"/api/social/insights/"_s, ScriptedResponse::json(200, R"({"summary":{"followers":12}})"));

    // A whole refresh is some twenty requests; a loaded machine needs the room.
    ASSERT_TRUE(test::Running<void>(state.refreshRemote()).finish(std::chrono::seconds(60)));
    ASSERT_TRUE(test::waitUntil([&] { return content->creatorInsights().followers() == 12; }, std::chrono::seconds(60)));
    ASSERT_TRUE(test::waitUntil([&] { return !state.content().catalogPosts().isEmpty(); }, std::chrono::seconds(60)));

    EXPECT_TRUE(refreshPostIds(state.content().posts()).contains(u"home"_s));
    EXPECT_TRUE(refreshPostIds(state.content().posts()).contains(u"own"_s));
    EXPECT_EQ(refreshPostIds(state.content().veskPosts()), QStringList{u"own"_s});
    EXPECT_EQ(refreshPostIds(state.content().catalogPosts()), QStringList{u"cat"_s});
    EXPECT_EQ(state.content().catalogNextCursors().value(u"posts"_s), u"P2"_s);
    EXPECT_FALSE(state.content().clipLists().shorts.isEmpty());
    EXPECT_FALSE(content->homeClipsFollowing().isEmpty());
    EXPECT_EQ(state.content().clipLists().catalogShorts.size(), 1);
    // The vesk's own clips first, then the known clips of that vesk.
    ASSERT_EQ(state.content().clipLists().veskShorts.size(), 3);
    EXPECT_EQ(state.content().clipLists().veskShorts[0].id(), u"oc"_s);
    ASSERT_EQ(state.content().channelPosts().size(), 2);
    EXPECT_EQ(state.content().channelPosts()[0].id(), u"d1"_s);
    ASSERT_EQ(state.content().liveStreams().size(), 1);
    EXPECT_EQ(state.content().liveStreams()[0].id(), u"s1"_s);
    EXPECT_EQ(service.requestsTo(u"/api/social/channel/"_s)[0].rawQuery, QByteArray("limit=10&vesk_id=news"));
    EXPECT_TRUE(spawnErrors.isEmpty()) << spawnErrors.join(u"; "_s).toStdString();
}

// Blocking a reported author whom the answer does not name: the author of
// the reported post, as the state knows it, leaves the lists and the comment
// collections and is listed as blocked.
TEST_F(ContentRefreshTest, AReportThatBlocksWithoutABlockedUserPurgesTheLocalAuthorEverywhere)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    FakeClock clock;
    auto timers = std::make_shared<FakeTimerSource>(clock);
    AsyncRuntime runtime;
    AppStateServices services;
    services.preferences = preferences;
    services.secureStore = std::make_shared<InMemorySecureStore>();
    services.api.baseUrl = u"https://api.vesk.test/api"_s;
    services.timers = timers;
    services.runtime = &runtime;
    AppState state(std::move(services));
    auto* content = dynamic_cast<ContentPart*>(&state.content());
    auto* community = dynamic_cast<NeutralAppStateCommunity*>(&state.community());
    ASSERT_TRUE(content && community);
    state.setSessionCredentials(u"tok"_s, u"Token"_s, u"sid"_s);
    state.enterRealMode();

    const auto user = [](const QString& id) {
        TolvaneUser::Fields f;
        f.id = id;
        f.username = u"user"_s + id;
        return TolvaneUser(std::move(f));
    };
    const auto post = [&user](const QString& id, const QString& authorId) {
        PostItem::Fields f;
        f.id = id;
        f.author = user(authorId);
        return PostItem(f);
    };
    const auto comment = [&user](const QString& id, const QString& authorId) {
        CommentItem::Fields f;
        f.id = id;
        f.author = user(authorId);
        return CommentItem(f);
    };
    content->setVeskPosts({post(u"p1"_s, u"42"_s), post(u"p2"_s, u"5"_s)});
    const auto stream = [&user](const QString& id, const QString& authorId) {
        LiveStreamItem::Fields f;
        f.id = id;
        f.author = user(authorId);
        return LiveStreamItem(f);
    };
    content->setLiveStreams({stream(u"l1"_s, u"42"_s), stream(u"l2"_s, u"5"_s)});
    auto collection = std::make_shared<ContentCommentsState>();
    collection->boundary = state.captureAccountBoundary();
    collection->path = u"/social/posts/p2/comments/"_s;
    collection->comments = {comment(u"c1"_s, u"42"_s), comment(u"c2"_s, u"5"_s)};
    community->collections.put(collection);
    community->activeCommentCollectionPath = collection->path;

    service.on("POST", u"/api/reports/post/p1/"_s, ScriptedResponse::json(201, "{}"));
    test::Running<bool> report(content->reportContent(u"post"_s, u"p1"_s, true, {}, {}, {}, u"spam"_s));
    ASSERT_TRUE(report.finish());
    EXPECT_TRUE(report.value());
    EXPECT_EQ(refreshPostIds(state.content().veskPosts()), QStringList{u"p2"_s});
    ASSERT_EQ(collection->comments.size(), 1);
    EXPECT_EQ(collection->comments[0].id(), u"c2"_s);
    EXPECT_TRUE(collection->hiddenAuthorIds.contains(u"42"_s));
    ASSERT_EQ(community->comments().size(), 1);
    EXPECT_EQ(community->comments()[0].id(), u"c2"_s);
    ASSERT_EQ(state.content().liveStreams().size(), 1);
    EXPECT_EQ(state.content().liveStreams()[0].id(), u"l2"_s);
    const auto& blocked = state.security().securitySnapshot().blockedUsers();
    ASSERT_EQ(blocked.size(), 1U);
    EXPECT_EQ(blocked[0].id(), u"42"_s);
}

} // namespace
} // namespace vesk
