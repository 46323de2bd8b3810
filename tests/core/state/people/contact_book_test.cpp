#include "core/state/people/friend_operations.h"
#include "tests/core/state/people/people_fixture.h"

namespace vesk::test {
namespace {

class ContactBookTest : public PeopleFixture {
protected:
    FriendOperations friends{host, contacts, people};
    const QString kFriendsKey = QStringLiteral("vesk_friend_usernames_v2:id:7");
    const QString kAliasesKey = QStringLiteral("vesk_contact_aliases_v2:id:7");
};

TEST_F(ContactBookTest, LoadingReadsTheAccountsListsAndDropsTheLegacyKeys)
{
    host.prefs().values.insert(QStringLiteral("vesk_friend_usernames"), QStringList{QStringLiteral("old")});
    host.prefs().values.insert(QStringLiteral("vesk_contact_aliases"), QStringList{QStringLiteral("old\tOld")});
    host.prefs().values.insert(kFriendsKey, QStringList{QStringLiteral("@Alice"), QStringLiteral("Иван"), QStringLiteral(" bob ")});
    host.prefs().values.insert(kAliasesKey, QStringList{
                                                QStringLiteral("@Carol\t  Sister  "), // trimmed, name normalised
                                                QStringLiteral("\tnobody"),           // starts with a tab
                                                QStringLiteral("dave"),               // no tab
                                                QStringLiteral("erin\t   "),          // blank alias
                                                QStringLiteral("fred\tFirst"),
                                                QStringLiteral("FRED\tSecond"),       // a later entry wins
                                                QStringLiteral("gus\tA\tB"),          // only the first tab splits
                                            });
    blockingWait(contacts.loadContactPrefs(host.preferences()));
    EXPECT_EQ(contacts.friendUsernames(), QSet<QString>({QStringLiteral("alice"), QStringLiteral("bob")}));
    const QMap<QString, QString> expected = {{QStringLiteral("carol"), QStringLiteral("Sister")},
                                             {QStringLiteral("fred"), QStringLiteral("Second")},
                                             {QStringLiteral("gus"), QStringLiteral("A\tB")}};
    EXPECT_EQ(contacts.contactAliases(), expected);
    EXPECT_FALSE(host.prefs().values.contains(QStringLiteral("vesk_friend_usernames")));
    EXPECT_FALSE(host.prefs().values.contains(QStringLiteral("vesk_contact_aliases")));
    EXPECT_TRUE(contacts.isFriendUsername(QStringLiteral("@ALICE")));
    EXPECT_EQ(contacts.contactName(makeUser(QStringLiteral("1"), QStringLiteral("Carol"), QStringLiteral("Carol C"))),
              QStringLiteral("Sister"));
}

TEST_F(ContactBookTest, SavingWritesSortedListsUnderTheAccountKeys)
{
    contacts.setFriendUsernames({QStringLiteral("zed"), QStringLiteral("amy"), QStringLiteral("Bee")});
    contacts.setAlias(QStringLiteral("zed"), QStringLiteral("Z"));
    contacts.setAlias(QStringLiteral("amy"), QStringLiteral(" A "));
    contacts.setAlias(QStringLiteral("amy"), QStringLiteral("  ")); // removes it again
    contacts.setAlias(QStringLiteral("bee"), QStringLiteral("B"));
    blockingWait(contacts.saveContactPrefs());
    EXPECT_EQ(host.prefs().getStringList(kFriendsKey),
              std::optional<QStringList>({QStringLiteral("Bee"), QStringLiteral("amy"), QStringLiteral("zed")}));
    EXPECT_EQ(host.prefs().getStringList(kAliasesKey),
              std::optional<QStringList>({QStringLiteral("bee\tB"), QStringLiteral("zed\tZ")}));
}

TEST_F(ContactBookTest, FollowingAUserWithANumericIdPostsAndRecordsTheFriend)
{
    service.on("POST", QStringLiteral("/api/social/users/5/follow/"), ScriptedResponse::json(200, "{}"));
    host.setError(QStringLiteral("earlier"));
    TaskProbe<bool> added(friends.addFriend(makeUser(QStringLiteral(" 5 "), QStringLiteral("@Amy"))));
    ASSERT_TRUE(added.wait());
    EXPECT_TRUE(added.value());
    EXPECT_TRUE(contacts.isFriendUsername(QStringLiteral("amy")));
    EXPECT_FALSE(host.error().has_value());
    EXPECT_EQ(host.prefs().getStringList(kFriendsKey), std::optional<QStringList>(QStringList{QStringLiteral("amy")}));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].header("authorization"), QByteArray("Token token-a"));

    service.on("DELETE", QStringLiteral("/api/social/users/5/follow/"), ScriptedResponse::json(200, "{}"));
    TaskProbe<bool> removed(friends.removeFriend(makeUser(QStringLiteral("5"), QStringLiteral("amy"))));
    ASSERT_TRUE(removed.wait());
    EXPECT_TRUE(removed.value());
    EXPECT_FALSE(contacts.isFriendUsername(QStringLiteral("amy")));
    EXPECT_EQ(host.prefs().getStringList(kFriendsKey), std::optional<QStringList>(QStringList()));
}

TEST_F(ContactBookTest, AUserWithoutNumericIdIsLookedUpFirstOrNotFound)
{
    service.on("GET", kPublicProfile, [](const RecordedRequest& request) {
        if (request.query.queryItemValue(QStringLiteral("username")) == u"bob") {
            return profile(QStringLiteral("12"), QStringLiteral("bob"));
        }
        return ScriptedResponse::json(404, R"({"detail":"missing"})");
    });
    service.on("POST", QStringLiteral("/api/social/users/12/follow/"), ScriptedResponse::json(200, "{}"));
    TaskProbe<bool> bob(friends.addFriend(makeUser(QStringLiteral("close-friend-3"), QStringLiteral("bob"))));
    ASSERT_TRUE(bob.wait());
    EXPECT_TRUE(bob.value());
    EXPECT_EQ(requestsTo(QStringLiteral("/api/social/users/12/follow/")), 1);

    TaskProbe<bool> nobody(friends.addFriend(makeUser(QString(), QStringLiteral("nobody"))));
    ASSERT_TRUE(nobody.wait());
    EXPECT_FALSE(nobody.value());
    EXPECT_EQ(host.error(), std::optional<QString>(QStringLiteral("Пользователь не найден.")));
    EXPECT_FALSE(contacts.isFriendUsername(QStringLiteral("nobody")));
}

TEST_F(ContactBookTest, ARefusedFollowKeepsTheFriendsAndShowsTheErrorText)
{
    service.on("POST", QStringLiteral("/api/social/users/5/follow/"), ScriptedResponse::json(403, R"({"detail":"private"})"));
    TaskProbe<bool> added(friends.addFriend(makeUser(QStringLiteral("5"), QStringLiteral("amy"))));
    ASSERT_TRUE(added.wait());
    EXPECT_FALSE(added.value());
    EXPECT_EQ(host.error(), std::optional<QString>(QStringLiteral("TolvaneApiException(403): private")));
    EXPECT_TRUE(contacts.friendUsernames().isEmpty());
}

TEST_F(ContactBookTest, ALateFollowAnswerAfterAnAccountSwitchIsDropped)
{
    service.on("POST", QStringLiteral("/api/social/users/5/follow/"), ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    TaskProbe<bool> added(friends.addFriend(makeUser(QStringLiteral("5"), QStringLiteral("amy"))));
    ASSERT_TRUE(service.waitForHeld(1));
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    service.releaseHeld();
    ASSERT_TRUE(added.wait());
    EXPECT_FALSE(added.value());
    EXPECT_TRUE(contacts.friendUsernames().isEmpty());
    EXPECT_FALSE(host.prefs().values.contains(QStringLiteral("vesk_friend_usernames_v2:id:8")));
    EXPECT_FALSE(host.error().has_value());
}

TEST_F(ContactBookTest, ALateUnfollowAnswerAfterAnAccountSwitchIsDropped)
{
    contacts.setFriendUsernames({QStringLiteral("amy")});
    service.on("DELETE", QStringLiteral("/api/social/users/5/follow/"), ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    TaskProbe<bool> removed(friends.removeFriend(makeUser(QStringLiteral("5"), QStringLiteral("amy"))));
    ASSERT_TRUE(service.waitForHeld(1));
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    contacts.setFriendUsernames({QStringLiteral("amy")}); // the next account's own friend
    service.releaseHeld();
    ASSERT_TRUE(removed.wait());
    EXPECT_FALSE(removed.value());
    EXPECT_TRUE(contacts.isFriendUsername(QStringLiteral("amy")));
}

TEST_F(ContactBookTest, SignedOutFriendsStayOnTheDevice)
{
    host.signOut();
    TaskProbe<bool> removedStranger(friends.removeFriend(makeUser(QStringLiteral("5"), QStringLiteral("amy"))));
    ASSERT_TRUE(removedStranger.done());
    EXPECT_TRUE(removedStranger.value());
    TaskProbe<bool> added(friends.addFriend(makeUser(QStringLiteral("5"), QStringLiteral("amy"))));
    ASSERT_TRUE(added.wait());
    EXPECT_TRUE(added.value());
    EXPECT_EQ(host.prefs().getStringList(QStringLiteral("vesk_friend_usernames_v2:anonymous")),
              std::optional<QStringList>(QStringList{QStringLiteral("amy")}));
    TaskProbe<bool> empty(friends.addFriend(makeUser(QStringLiteral("5"), QStringLiteral("Иван"))));
    ASSERT_TRUE(empty.wait());
    EXPECT_FALSE(empty.value());
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(ContactBookTest, EachAccountReadsOnlyItsOwnLists)
{
    host.prefs().values.insert(kFriendsKey, QStringList{QStringLiteral("amy")});
    blockingWait(contacts.loadContactPrefs(host.preferences()));
    EXPECT_EQ(contacts.friendUsernames(), QSet<QString>({QStringLiteral("amy")}));
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    blockingWait(contacts.loadContactPrefs(host.preferences()));
    EXPECT_TRUE(contacts.friendUsernames().isEmpty());
}

} // namespace
} // namespace vesk::test
