#include "core/api/tolvane_api.h"
#include "core/models/vesk_item.h"
#include "core/state/people/people_search.h"
#include "core/state/people/vesk_search_payload.h"
#include "tests/core/state/people/people_fixture.h"

namespace vesk::test {
namespace {

class PeopleSearchTest : public PeopleFixture {
protected:
    PeopleSearch search{host, people, contacts, vesks};
};

const QString kDiscover = QStringLiteral("/api/social/discover/");
const QString kUsersSearch = QStringLiteral("/api/social/users/search/");
const QString kMentions = QStringLiteral("/api/social/mentions/search/");

QStringList usernamesOf(const QList<TolvaneUser>& users)
{
    QStringList names;
    for (const TolvaneUser& user : users) {
        names.append(user.username());
    }
    return names;
}

QStringList keysOf(const QList<MentionTarget>& targets)
{
    QStringList keys;
    for (const MentionTarget& target : targets) {
        keys.append(target.identityKey());
    }
    return keys;
}

VeskItem vesk(const QString& id, const QString& slug, const QString& title)
{
    VeskItem::Fields f;
    f.id = id;
    f.slug = slug;
    f.title = title;
    return VeskItem(f);
}

JsonObject object(const char* json)
{
    return TolvaneApi::decodeResponseBody(QString::fromUtf8(json)).toObject();
}

TEST_F(PeopleSearchTest, A404OnTheFirstPathUsesTheSecondAndRanksTheExactUsernameFirst)
{
    service.on("GET", kUsersSearch, ScriptedResponse::json(200, R"({"results":[
        {"id":"3","username":"annabel","name":"Annabel"},
        {"user":{"id":"4","username":"ann","name":"Ann"}},
        {"id":"5","username":"zed","name":"Ann"},
        {"id":"6","username":"bob","name":"Annie B"},
        {"id":"8","username":"carl","name":"Mary Ann"},
        {"id":"7","username":"myself","name":"Ann Me"}]})"));
    TaskProbe<QList<TolvaneUser>> found(search.searchUsers(QStringLiteral("@ann")));
    ASSERT_TRUE(found.wait());
    // Exact username, username prefix, exact name, name prefix, the rest;
    // the row with the signed-in user's id is never offered.
    EXPECT_EQ(usernamesOf(found.value()), QStringList({QStringLiteral("ann"), QStringLiteral("annabel"), QStringLiteral("zed"),
                                                       QStringLiteral("bob"), QStringLiteral("carl")}));
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[0].path, kDiscover);
    EXPECT_EQ(service.requests()[0].query.queryItemValue(QStringLiteral("scope")), QStringLiteral("users"));
    EXPECT_EQ(service.requests()[0].query.queryItemValue(QStringLiteral("q")), QStringLiteral("ann"));
    EXPECT_EQ(service.requests()[0].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("10"));
    EXPECT_EQ(service.requests()[1].path, kUsersSearch);
    // Found persons are remembered.
    EXPECT_TRUE(people.discoveredUsers().contains(QStringLiteral("annabel")));
}

TEST_F(PeopleSearchTest, TheFirstPathThatAnswersEndsTheTryingEvenWithNoRows)
{
    service.on("GET", kDiscover, ScriptedResponse::json(200, R"({"results":[]})"));
    TaskProbe<QList<TolvaneUser>> found(search.searchUsers(QStringLiteral("Иван"), 99));
    ASSERT_TRUE(found.wait());
    EXPECT_TRUE(found.value().isEmpty());
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("40"));
    EXPECT_EQ(service.requests()[0].query.queryItemValue(QStringLiteral("q")), QStringLiteral("Иван"));
}

TEST_F(PeopleSearchTest, QueriesThatAnswerNothingWithoutARequest)
{
    people.rememberDiscoveredUser(makeUser(QStringLiteral("5"), QStringLiteral("amy")));
    EXPECT_EQ(usernamesOf(search.searchKnownUsers(QStringLiteral("am"))), QStringList({QStringLiteral("amy")}));
    const QString tooLong(121, u'a');
    for (const QString& query : {QStringLiteral("@@@"), QStringLiteral("   "), tooLong}) {
        SCOPED_TRACE(query.left(10).toStdString());
        TaskProbe<QList<TolvaneUser>> found(search.searchUsers(query));
        ASSERT_TRUE(found.wait());
        EXPECT_TRUE(found.value().isEmpty());
    }
    host.signOut();
    TaskProbe<QList<TolvaneUser>> signedOut(search.searchUsers(QStringLiteral("amy")));
    ASSERT_TRUE(signedOut.wait());
    EXPECT_TRUE(signedOut.value().isEmpty());
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(PeopleSearchTest, VeskRowsAreNeverOfferedAsPersons)
{
    struct Case {
        const char* name;
        const char* row;
        bool vesk;
    };
    const Case cases[] = {
        {"channel type", R"({"type":"channel","username":"x"})", true},
        {"vesk kind", R"({"kind":"VESK","username":"x"})", true},
        {"wrapped vesk", R"({"vesk":{"id":"1"},"username":"x"})", true},
        {"vesk keys only", R"({"slug":"news","subscribers":3})", true},
        {"vesk keys with a person key", R"({"slug":"news","subscribers":3,"followers":2})", false},
        {"wrapped user", R"({"type":"channel","user":{"username":"x"}})", false},
        {"plain person", R"({"username":"x","name":"X"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonObject row = object(c.row);
        const JsonValue& user = row.value(u"user");
        EXPECT_EQ(looksLikeVeskSearchPayload(row, user.isObject() ? user.toObject() : row), c.vesk);
    }
}

TEST_F(PeopleSearchTest, AnExactUsernameTheSearchMissedIsAddedByADirectLookup)
{
    service.on("GET", kDiscover, ScriptedResponse::json(200, R"({"users":[{"id":"5","username":"dan.k","name":"Dan"}]})"));
    service.on("GET", kPublicProfile, profile(QStringLiteral("9"), QStringLiteral("dan")));
    TaskProbe<QList<TolvaneUser>> found(search.searchUsers(QStringLiteral("dan")));
    ASSERT_TRUE(found.wait());
    EXPECT_EQ(usernamesOf(found.value()), QStringList({QStringLiteral("dan"), QStringLiteral("dan.k")}));
    EXPECT_EQ(requestsTo(kPublicProfile), 1);

    // Not when the limit is already reached.
    TaskProbe<QList<TolvaneUser>> limited(search.searchUsers(QStringLiteral("dax"), 1));
    ASSERT_TRUE(limited.wait());
    EXPECT_EQ(usernamesOf(limited.value()), QStringList({QStringLiteral("dan.k")}));
    EXPECT_EQ(requestsTo(kPublicProfile), 1);
}

TEST_F(PeopleSearchTest, RemoteFailuresAreSwallowedUnlessAsked)
{
    people.rememberDiscoveredUser(makeUser(QStringLiteral("5"), QStringLiteral("eve")));
    service.on("GET", kDiscover, ScriptedResponse::json(500, R"({"detail":"down"})"));
    TaskProbe<QList<TolvaneUser>> swallowed(search.searchUsers(QStringLiteral("eve")));
    ASSERT_TRUE(swallowed.wait());
    EXPECT_EQ(usernamesOf(swallowed.value()), QStringList({QStringLiteral("eve")}));
    EXPECT_EQ(service.requests().size(), 1); // no completion lookup after a failure
    TaskProbe<QList<TolvaneUser>> raised(search.searchUsers(QStringLiteral("eve"), 24, true));
    ASSERT_TRUE(raised.wait());
    EXPECT_EQ(raised.errorText(), QStringLiteral("TolvaneApiException(500): down"));
}

TEST_F(PeopleSearchTest, AllFourPathsAnswering404RaiseTheLast404)
{
    TaskProbe<QList<TolvaneUser>> raised(search.searchUsers(QStringLiteral("frank"), 10, true));
    ASSERT_TRUE(raised.wait());
    EXPECT_TRUE(raised.errorText().startsWith(QStringLiteral("TolvaneApiException(404)")));
    ASSERT_EQ(service.requests().size(), 4);
    EXPECT_EQ(service.requests()[3].path, QStringLiteral("/api/search/users/"));
}

TEST_F(PeopleSearchTest, AnAccountSwitchDuringTheSearchAnswersNothing)
{
    service.on("GET", kDiscover, ScriptedResponse::held(ScriptedResponse::json(200, R"({"results":[{"id":"5","username":"gail"}]})")));
    TaskProbe<QList<TolvaneUser>> found(search.searchUsers(QStringLiteral("gail")));
    ASSERT_TRUE(service.waitForHeld(1));
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    service.releaseHeld();
    ASSERT_TRUE(found.wait());
    EXPECT_TRUE(found.value().isEmpty());
    EXPECT_TRUE(people.discoveredUsers().isEmpty());
}

TEST_F(PeopleSearchTest, SearchablePersonsAreActivePeopleOtherThanMeAndNoVesk)
{
    vesks.vesks = {vesk(QStringLiteral("50"), QStringLiteral("News"), QStringLiteral("News"))};
    TolvaneUser::Fields inactive = makeUser(QStringLiteral("1"), QStringLiteral("sleepy")).fields();
    inactive.isActive = false;
    struct Case {
        const char* name;
        TolvaneUser user;
        bool searchable;
    };
    const Case cases[] = {
        {"a person", makeUser(QStringLiteral("1"), QStringLiteral("amy")), true},
        {"no id", makeUser(QString(), QStringLiteral("amy")), true},
        {"inactive", TolvaneUser(inactive), false},
        {"my username", makeUser(QStringLiteral("1"), QStringLiteral("@ME")), false},
        {"my id", makeUser(QStringLiteral(" 7 "), QStringLiteral("amy")), false},
        {"id zero", makeUser(QStringLiteral("0"), QStringLiteral("amy")), false},
        {"a loaded vesk by id", makeUser(QStringLiteral("50"), QStringLiteral("amy")), false},
        {"a loaded vesk by slug", makeUser(QString(), QStringLiteral("news")), false},
        {"no username", makeUser(QStringLiteral("1"), QString()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search.isSearchablePersonUser(c.user), c.searchable);
    }
}

TEST_F(PeopleSearchTest, ACyrillicQueryRanksByUsernameOnly)
{
    const QList<TolvaneUser> ranked = PeopleSearch::rankUserSearchResults(
        {makeUser(QStringLiteral("1"), QStringLiteral("zed"), QStringLiteral("Иван")),
         makeUser(QStringLiteral("2"), QStringLiteral("abe"), QStringLiteral("Пётр"))},
        QStringLiteral("Иван"));
    EXPECT_EQ(usernamesOf(ranked), QStringList({QStringLiteral("abe"), QStringLiteral("zed")}));
}

TEST_F(PeopleSearchTest, MentionCandidatesFromTheServiceAreAnsweredWithoutLocalResults)
{
    QByteArray body = R"({"mention_candidates":[{"entity_type":"vesk","entity_id":"v1","slug":"@news","title":"News"},
                           {"type":"user","id":"","username":"nobody"},{"type":"user","id":"3","handle":"  "})";
    for (int i = 0; i < 14; ++i) {
        body += QStringLiteral(R"(,{"type":"user","id":"u%1","username":"u%1"})").arg(i).toUtf8();
    }
    body += "]}";
    service.on("GET", kMentions, ScriptedResponse::json(200, body));
    vesks.vesks = {vesk(QStringLiteral("v9"), QStringLiteral("newsroom"), QStringLiteral("Room"))};
    TaskProbe<QList<MentionTarget>> targets(search.searchMentionTargets(QStringLiteral(" @new ")));
    ASSERT_TRUE(targets.wait());
    ASSERT_EQ(targets.value().size(), 12);
    EXPECT_EQ(targets.value()[0].identityKey(), QStringLiteral("vesk:v1"));
    EXPECT_EQ(targets.value()[0].handle(), QStringLiteral("news"));
    EXPECT_EQ(targets.value()[1].identityKey(), QStringLiteral("user:u0"));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].query.queryItemValue(QStringLiteral("q")), QStringLiteral("new"));
    EXPECT_EQ(service.requests()[0].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("12"));
}

TEST_F(PeopleSearchTest, WithoutMentionSearchPeopleComeFirstThenVesksWithoutDuplicates)
{
    service.on("GET", kDiscover, ScriptedResponse::json(200, R"({"results":[{"id":"5","username":"nina"}]})"));
    service.on("GET", kPublicProfile, ScriptedResponse::json(404, "{}"));
    vesks.manageable = {vesk(QStringLiteral("v1"), QStringLiteral("ninas"), QStringLiteral("Mine"))};
    vesks.vesks = {vesk(QStringLiteral("v1"), QStringLiteral("ninas"), QStringLiteral("Mine")),
                   vesk(QStringLiteral("v2"), QStringLiteral("other"), QStringLiteral("Nina fans"))};
    TaskProbe<QList<MentionTarget>> targets(search.searchMentionTargets(QStringLiteral("nin")));
    ASSERT_TRUE(targets.wait());
    EXPECT_EQ(keysOf(targets.value()), QStringList({QStringLiteral("user:5"), QStringLiteral("vesk:v1"), QStringLiteral("vesk:v2")}));
}

TEST_F(PeopleSearchTest, ARefusedMentionSearchAnswersNothing)
{
    service.on("GET", kMentions, ScriptedResponse::json(403, R"({"detail":"no"})"));
    vesks.vesks = {vesk(QStringLiteral("v2"), QStringLiteral("ninas"), QStringLiteral("Nina"))};
    TaskProbe<QList<MentionTarget>> targets(search.searchMentionTargets(QStringLiteral("nin")));
    ASSERT_TRUE(targets.wait());
    EXPECT_TRUE(targets.value().isEmpty());
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(PeopleSearchTest, MentionSearchAnswersNothingOfTheOldAccountAfterASwitch)
{
    service.on("GET", kMentions, ScriptedResponse::held(ScriptedResponse::json(200,
                                                            R"({"candidates":[{"type":"user","id":"5","username":"old"}]})")));
    vesks.vesks = {vesk(QStringLiteral("v2"), QStringLiteral("olds"), QStringLiteral("Old"))};
    TaskProbe<QList<MentionTarget>> targets(search.searchMentionTargets(QStringLiteral("old")));
    ASSERT_TRUE(service.waitForHeld(1));
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    service.releaseHeld();
    ASSERT_TRUE(targets.wait());
    EXPECT_TRUE(targets.value().isEmpty());
    // The request went out with the old account's credentials only.
    EXPECT_EQ(service.requests()[0].header("authorization"), QByteArray("Token token-a"));
}

} // namespace
} // namespace vesk::test
