#include "core/api/tolvane_api_exception.h"
#include "core/models/chat_thread.h"
#include "core/models/short_item.h"
#include "core/models/vesk_item.h"
#include "core/state/people/known_shorts.h"
#include "core/state/people/public_profile_payloads.h"
#include "tests/support/core/scripted_api.h"
#include "tests/core/state/people/people_fixture.h"

namespace vesk::test {
namespace {

using PeopleDirectoryTest = PeopleFixture;

const QString kAvatar = QStringLiteral("https://media.vesk.test/a.jpg");

TEST_F(PeopleDirectoryTest, TwoLookupsOfOneUsernameSendOneRequestAndShareTheUser)
{
    ScriptedResponse answer = profile(QStringLiteral("5"), QStringLiteral("alice"), kAvatar);
    answer.delay = std::chrono::milliseconds(50);
    service.on("GET", kPublicProfile, answer);
    TaskProbe<std::optional<TolvaneUser>> first(people.findUserByUsername(QStringLiteral("alice")));
    TaskProbe<std::optional<TolvaneUser>> second(people.findUserByUsername(QStringLiteral(" @@Alice ")));
    ASSERT_TRUE(first.wait() && second.wait());
    ASSERT_TRUE(first.value() && second.value());
    EXPECT_EQ(first.value()->id(), QStringLiteral("5"));
    EXPECT_EQ(second.value()->id(), QStringLiteral("5"));
    EXPECT_EQ(requestsTo(kPublicProfile), 1);
    EXPECT_EQ(service.requestsTo(kPublicProfile)[0].query.queryItemValue(QStringLiteral("username")),
              QStringLiteral("alice"));
    EXPECT_TRUE(people.isUserLookupComplete(QStringLiteral("alice")));
    // Known with an avatar: answered from memory.
    TaskProbe<std::optional<TolvaneUser>> third(people.findUserByUsername(QStringLiteral("ALICE")));
    ASSERT_TRUE(third.wait());
    EXPECT_EQ(third.value()->username(), QStringLiteral("alice"));
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(PeopleDirectoryTest, A500ThenA404StartsTheCooldownDuringWhichLookupsAnswerTheKnownCopy)
{
    service.on("GET", kPublicProfile, ScriptedResponse::json(500, R"({"detail":"down"})"));
    TaskProbe<std::optional<TolvaneUser>> lookup(people.findUserByUsername(QStringLiteral("bob")));
    ASSERT_TRUE(lookup.wait());
    EXPECT_FALSE(lookup.value().has_value());
    EXPECT_EQ(requestsTo(byUsername(QStringLiteral("bob"))), 1);
    EXPECT_TRUE(people.isUserLookupCoolingDown(QStringLiteral("bob")));
    EXPECT_FALSE(people.isUserLookupComplete(QStringLiteral("bob")));

    // A chat participant is the known copy meanwhile.
    ChatThread::Fields thread;
    thread.id = QStringLiteral("t1");
    thread.participants = {makeUser(QStringLiteral("9"), QStringLiteral("bob"))};
    chat.threads = {ChatThread(thread)};
    const int before = int(service.requests().size());
    TaskProbe<std::optional<TolvaneUser>> during(people.findUserByUsername(QStringLiteral("bob")));
    ASSERT_TRUE(during.wait());
    ASSERT_TRUE(during.value());
    EXPECT_EQ(during.value()->id(), QStringLiteral("9"));
    EXPECT_EQ(int(service.requests().size()), before);

    // After 30 seconds the payload and the lookup may be tried again.
    host.advanceMillis(30'001);
    EXPECT_FALSE(people.isUserLookupCoolingDown(QStringLiteral("bob")));
    TaskProbe<std::optional<TolvaneUser>> after(people.findUserByUsername(QStringLiteral("bob")));
    ASSERT_TRUE(after.wait());
    EXPECT_GT(int(service.requests().size()), before);
}

TEST_F(PeopleDirectoryTest, BothEndpointsAnswering404CompleteTheLookupForTheAccount)
{
    TaskProbe<std::optional<TolvaneUser>> lookup(people.findUserByUsername(QStringLiteral("ghost")));
    ASSERT_TRUE(lookup.wait());
    EXPECT_FALSE(lookup.value().has_value());
    EXPECT_EQ(service.requests().size(), 2);
    EXPECT_TRUE(people.isUserLookupComplete(QStringLiteral("ghost")));
    EXPECT_FALSE(people.isUserLookupCoolingDown(QStringLiteral("ghost")));
    TaskProbe<std::optional<TolvaneUser>> again(people.findUserByUsername(QStringLiteral("ghost")));
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(service.requests().size(), 2);
    // The next account looks again.
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    EXPECT_FALSE(people.isUserLookupComplete(QStringLiteral("ghost")));
}

TEST_F(PeopleDirectoryTest, SigningOutMidLookupAnswersNoneAndLeavesNothingForTheOldAccount)
{
    service.on("GET", kPublicProfile, ScriptedResponse::held(profile(QStringLiteral("5"), QStringLiteral("carol"))));
    TaskProbe<std::optional<TolvaneUser>> lookup(people.findUserByUsername(QStringLiteral("carol")));
    ASSERT_TRUE(service.waitForHeld(1));
    const QString oldKey = people.userLookupKey(QStringLiteral("carol"));
    host.signOut();
    service.releaseHeld();
    ASSERT_TRUE(lookup.wait());
    EXPECT_FALSE(lookup.value().has_value());
    host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me")));
    EXPECT_FALSE(people.isUserLookupComplete(QStringLiteral("carol")));
    EXPECT_FALSE(people.isUserLookupCoolingDown(QStringLiteral("carol")));
    EXPECT_FALSE(people.publicProfiles().isCached(oldKey));
    EXPECT_TRUE(people.discoveredUsers().isEmpty());
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(PeopleDirectoryTest, UsernamesWithoutAnyRequest)
{
    struct Case {
        const char* name;
        QString username;
        bool signedIn;
        std::optional<QString> expectedId;
    };
    const Case cases[] = {
        {"cyrillic normalises to nothing", QStringLiteral("Иван"), true, std::nullopt},
        {"a lone at sign", QStringLiteral("@"), true, std::nullopt},
        {"the signed-in user's own name", QStringLiteral(" @ME "), true, QStringLiteral("7")},
        {"signed out", QStringLiteral("dave"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.signedIn) {
            host.signOut();
        }
        TaskProbe<std::optional<TolvaneUser>> lookup(people.findUserByUsername(c.username));
        ASSERT_TRUE(lookup.wait());
        EXPECT_EQ(lookup.value() ? std::optional<QString>(lookup.value()->id()) : std::nullopt, c.expectedId);
    }
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_FALSE(people.isUserLookupCoolingDown(QStringLiteral("Иван")));
    EXPECT_TRUE(people.isUserLookupComplete(QStringLiteral("Иван")));
    TaskProbe<JsonObject> payload(people.loadPublicUserProfile(QStringLiteral("Иван")));
    ASSERT_TRUE(payload.wait());
    EXPECT_TRUE(payload.value().isEmpty());
}

TEST_F(PeopleDirectoryTest, ADiscoveredUserWithoutAvatarIsLookedUpOnceMore)
{
    people.rememberDiscoveredUser(makeUser(QStringLiteral("5"), QStringLiteral("erin")));
    service.on("GET", kPublicProfile, profile(QStringLiteral("5"), QStringLiteral("erin")));
    TaskProbe<std::optional<TolvaneUser>> first(people.findUserByUsername(QStringLiteral("erin")));
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(service.requests().size(), 1);
    TaskProbe<std::optional<TolvaneUser>> second(people.findUserByUsername(QStringLiteral("erin")));
    ASSERT_TRUE(second.wait());
    ASSERT_TRUE(second.value());
    EXPECT_EQ(second.value()->displayName(), QStringLiteral("ERIN"));
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(PeopleDirectoryTest, PayloadsAreCachedForThirtySecondsAndRefreshBypassesTheCache)
{
    service.on("GET", kPublicProfile, profile(QStringLiteral("5"), QStringLiteral("fred")));
    TaskProbe<JsonObject> first(people.loadPublicUserProfile(QStringLiteral("fred")));
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(first.value().value(u"profile").toObject().value(u"id").toString(), QStringLiteral("5"));
    TaskProbe<JsonObject> cached(people.loadPublicUserProfile(QStringLiteral("fred")));
    ASSERT_TRUE(cached.wait());
    EXPECT_EQ(cached.value(), first.value());
    EXPECT_EQ(service.requests().size(), 1);
    host.advanceMillis(29'000);
    TaskProbe<JsonObject> stillCached(people.loadPublicUserProfile(QStringLiteral("fred")));
    ASSERT_TRUE(stillCached.wait());
    EXPECT_EQ(service.requests().size(), 1);
    // Answering from the cache leaves the cached payload whole.
    EXPECT_EQ(stillCached.value(), first.value());
    TaskProbe<JsonObject> refreshed(people.loadPublicUserProfile(QStringLiteral("fred"), true));
    ASSERT_TRUE(refreshed.wait());
    EXPECT_EQ(service.requests().size(), 2);
    host.advanceMillis(30'001);
    TaskProbe<JsonObject> expired(people.loadPublicUserProfile(QStringLiteral("fred")));
    ASSERT_TRUE(expired.wait());
    EXPECT_EQ(service.requests().size(), 3);
}

TEST_F(PeopleDirectoryTest, RefreshJoinsARunningLoad)
{
    service.on("GET", kPublicProfile, ScriptedResponse::held(profile(QStringLiteral("5"), QStringLiteral("gus"))));
    TaskProbe<JsonObject> first(people.loadPublicUserProfile(QStringLiteral("gus")));
    ASSERT_TRUE(service.waitForHeld(1));
    TaskProbe<JsonObject> refresh(people.loadPublicUserProfile(QStringLiteral("gus"), true));
    service.releaseHeld();
    ASSERT_TRUE(first.wait() && refresh.wait());
    EXPECT_EQ(refresh.value(), first.value());
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(PeopleDirectoryTest, AFailedPayloadSetsTheErrorAndCoolsDownWith503WithoutARequest)
{
    service.on("GET", kPublicProfile, ScriptedResponse::json(500, R"({"detail":"broken"})"));
    TaskProbe<JsonObject> failed(people.loadPublicUserProfile(QStringLiteral("hank")));
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(failed.errorText(), QStringLiteral("TolvaneApiException(500): broken"));
    EXPECT_EQ(host.error(), std::optional<QString>(QStringLiteral("TolvaneApiException(500): broken")));
    EXPECT_EQ(host.notifications, 1);
    TaskProbe<JsonObject> cooling(people.loadPublicUserProfile(QStringLiteral("hank")));
    ASSERT_TRUE(cooling.wait());
    EXPECT_EQ(cooling.errorText(), QStringLiteral("TolvaneApiException(503): profile_lookup_cooldown"));
    EXPECT_EQ(service.requests().size(), 1);
    people.invalidatePublicUserProfile(QStringLiteral("@Hank"));
    TaskProbe<JsonObject> again(people.loadPublicUserProfile(QStringLiteral("hank")));
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(service.requests().size(), 2);
}

TEST_F(PeopleDirectoryTest, AFailureAfterAnAccountSwitchAnswersEmptyWithoutError)
{
    service.on("GET", kPublicProfile, ScriptedResponse::held(ScriptedResponse::json(500, R"({"detail":"x"})")));
    TaskProbe<JsonObject> load(people.loadPublicUserProfile(QStringLiteral("ida")));
    ASSERT_TRUE(service.waitForHeld(1));
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    service.releaseHeld();
    ASSERT_TRUE(load.wait());
    EXPECT_FALSE(load.failed());
    EXPECT_TRUE(load.value().isEmpty());
    EXPECT_FALSE(host.error().has_value());
    EXPECT_EQ(people.publicProfiles().cooldownCount(), 0);
}

TEST_F(PeopleDirectoryTest, TheCacheKeepsTheNewest256Payloads)
{
    const auto api = ScriptedApi::create([](const QString& path) {
        return JsonObject{{QStringLiteral("path"), path}};
    });
    const auto boundary = host.captureAuthenticatedAccountBoundary();
    for (int i = 0; i <= 256; ++i) {
        TaskProbe<JsonObject> load(people.loadPublicUserProfilePayload(QStringLiteral("user%1").arg(i), boundary, api));
        ASSERT_TRUE(load.done());
    }
    EXPECT_EQ(api->paths.size(), 257);
    EXPECT_EQ(api->paths[0], QStringLiteral("/social/public-profile/?username=user0"));
    EXPECT_EQ(people.publicProfiles().cachedCount(), 256);
    EXPECT_FALSE(people.publicProfiles().isCached(people.userLookupKey(QStringLiteral("user0"))));
    EXPECT_TRUE(people.publicProfiles().isCached(people.userLookupKey(QStringLiteral("user1"))));
    EXPECT_TRUE(people.publicProfiles().isCached(people.userLookupKey(QStringLiteral("user256"))));
    // A cached copy is answered without asking again.
    TaskProbe<JsonObject> cached(people.loadPublicUserProfilePayload(QStringLiteral("user1"), boundary, api));
    EXPECT_EQ(cached.value().value(u"path").toString(), QStringLiteral("/social/public-profile/?username=user1"));
    EXPECT_EQ(api->paths.size(), 257);
}

TEST_F(PeopleDirectoryTest, KnownUsersComeInTheirOrderAndAnswerTheirContactView)
{
    people.rememberDiscoveredUser(makeUser(QStringLiteral("1"), QStringLiteral("zoe"), QStringLiteral("Zoe")));
    VeskItem::Fields vesk;
    vesk.id = QStringLiteral("v1");
    vesk.title = QStringLiteral("Channel");
    vesk.slug = QStringLiteral("chan");
    vesks.vesks = {VeskItem(vesk)};
    vesks.members = {makeUser(QStringLiteral("2"), QStringLiteral("member"))};
    ChatThread::Fields thread;
    thread.participants = {makeUser(QStringLiteral("3"), QStringLiteral("peer"))};
    chat.threads = {ChatThread(thread)};
    QStringList order;
    for (const TolvaneUser& user : people.knownUsers()) {
        order.append(user.username());
    }
    EXPECT_EQ(order, QStringList({QStringLiteral("me"), QStringLiteral("zoe"), QStringLiteral("chan"),
                                  QStringLiteral("member"), QStringLiteral("peer")}));
    contacts.setAlias(QStringLiteral("peer"), QStringLiteral("  Best peer "));
    const std::optional<TolvaneUser> peer = people.knownUserByUsername(QStringLiteral("peer"));
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->displayName(), QStringLiteral("Best peer"));
    EXPECT_FALSE(people.knownUserByUsername(QString()).has_value());
}

TEST_F(PeopleDirectoryTest, ARememberedUserMergesWithItsEarlierCopy)
{
    TolvaneUser::Fields earlier = makeUser(QStringLiteral("4"), QStringLiteral("kim"), QStringLiteral("Kim"), kAvatar).fields();
    earlier.followers = 40;
    earlier.bio = QStringLiteral("bio");
    people.rememberDiscoveredUser(TolvaneUser(earlier));
    TolvaneUser::Fields newer;
    newer.username = QStringLiteral("Kim");
    newer.displayName = QStringLiteral("Kim K");
    newer.followers = 12;
    const TolvaneUser merged = people.rememberDiscoveredUser(TolvaneUser(newer));
    EXPECT_EQ(merged.id(), QStringLiteral("4"));
    EXPECT_EQ(merged.displayName(), QStringLiteral("Kim K"));
    EXPECT_EQ(merged.avatarUrl(), kAvatar);
    EXPECT_EQ(merged.bio(), QStringLiteral("bio"));
    EXPECT_EQ(merged.followers(), 40);
    EXPECT_EQ(people.discoveredUsers().size(), 1);
}

TEST_F(PeopleDirectoryTest, KnownShortsListEachPublicationOnceWithoutRemovedClips)
{
    const auto clip = [](const QString& id) {
        ShortItem::Fields fields;
        fields.id = id;
        return ShortItem(fields);
    };
    content.clips.shorts = {clip(QStringLiteral("1")), clip(QStringLiteral("2"))};
    content.clips.catalogShorts = {clip(QStringLiteral("2")), clip(QStringLiteral("3")), clip(QStringLiteral("4"))};
    content.clips.rememberedShorts.insert(QStringLiteral("5"), clip(QStringLiteral("5")));
    content.clips.deletedShortIds = {QStringLiteral("3")};
    content.clips.deletedShortKeys = {QStringLiteral("short:4")};
    QStringList ids;
    for (const ShortItem& item : knownShorts(content)) {
        ids.append(item.id());
    }
    EXPECT_EQ(ids, QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")}));
    int visited = 0;
    forEachKnownShort(content, [&visited](const ShortItem&) { return ++visited < 2; });
    EXPECT_EQ(visited, 2);
}

} // namespace
} // namespace vesk::test
