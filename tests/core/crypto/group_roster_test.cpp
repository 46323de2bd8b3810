// The group roster as this device checks it: fingerprints, unique users
// and devices, registration ids, readiness and the hash over the sorted
// roster.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_group_roster.h"
#include "core/crypto/chat_remote_device_bundle.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/primitives/x25519.h"
#include "core/json/json_writer.h"
#include "core/util/sha256.h"
#include "tests/core/crypto/crypto_test_support.h"
#include "tests/core/crypto/e2ee_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

using test::failureText;

const QString kGroup = QStringLiteral("g-77");

QString accountKeyOf(qint64 userId)
{
    return b64(Ed25519KeyPair::fromSeed(sha256("roster account " + QByteArray::number(userId))).publicKey());
}

JsonObject deviceJson(qint64 userId, const QString& id, const JsonValue& registrationId = JsonValue(7))
{
    const QString identity = b64(X25519KeyPair::fromPrivateKey(sha256("roster identity " + id.toUtf8())).publicKey());
    const QString signing = b64(Ed25519KeyPair::fromSeed(sha256("roster signing " + id.toUtf8())).publicKey());
    return JsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("identity_public_key"), identity},
        {QStringLiteral("signing_public_key"), signing},
        {QStringLiteral("device_fingerprint"),
         ChatRemoteDeviceBundle::calculateDeviceFingerprint(accountKeyOf(userId), id, identity, signing)},
        {QStringLiteral("registration_id"), registrationId},
    };
}

JsonObject memberJson(qint64 userId, const JsonArray& devices)
{
    return JsonObject{
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("account_identity_public_key"), accountKeyOf(userId)},
        {QStringLiteral("account_identity_fingerprint"), ChatRemoteDeviceBundle::accountFingerprint(accountKeyOf(userId))},
        {QStringLiteral("devices"), devices},
    };
}

// The service's hash of what the roster lists, computed without the verifier.
QString hashOfListed(const JsonArray& members)
{
    QList<GroupRosterMember> list;
    for (const JsonValue& value : members) {
        const JsonObject member = value.toObject();
        GroupRosterMember entry{member.value(u"user_id").toInt(),
                                member.value(u"account_identity_public_key").toString(),
                                member.value(u"account_identity_fingerprint").toString(),
                                {}};
        for (const JsonValue& device : member.value(u"devices").toArray()) {
            const JsonObject d = device.toObject();
            entry.devices.insert(d.value(u"id").toString(),
                                 GroupRosterDevice{d.value(u"id").toString(), d.value(u"device_fingerprint").toString(),
                                                   d.value(u"identity_public_key").toString(),
                                                   d.value(u"signing_public_key").toString(),
                                                   d.value(u"registration_id").toInt()});
        }
        list.append(entry);
    }
    return GroupRoster::hashOf(kGroup, list);
}

JsonObject rosterJson(const JsonArray& members)
{
    return JsonObject{
        {QStringLiteral("version"), 5},
        {QStringLiteral("ready"), true},
        {QStringLiteral("group_id"), kGroup},
        {QStringLiteral("roster_hash"), hashOfListed(members)},
        {QStringLiteral("members"), members},
    };
}

JsonArray threeMembers()
{
    return JsonArray{
        memberJson(7, JsonArray{deviceJson(7, QStringLiteral("a1")), deviceJson(7, QStringLiteral("a2"))}),
        memberJson(8, JsonArray{deviceJson(8, QStringLiteral("b1"))}),
        memberJson(9, JsonArray{deviceJson(9, QStringLiteral("c1"))}),
    };
}

QString verifyText(const JsonObject& roster)
{
    return failureText([&] { static_cast<void>(GroupRoster::verified(roster, kGroup)); });
}

TEST(GroupRosterTest, AVerifiedRosterIsSortedAndHashedOverTheSortedForm)
{
    const JsonObject ascending = rosterJson(threeMembers());
    const GroupRoster roster = GroupRoster::verified(ascending, kGroup);
    EXPECT_EQ(roster.rosterHash().size(), 43);
    ASSERT_EQ(roster.members().size(), 3);
    EXPECT_EQ(roster.members().at(0).devices.keys(), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
    EXPECT_TRUE(roster.member(8).has_value());
    EXPECT_FALSE(roster.member(10).has_value());

    // Members and devices listed in descending order carry the same hash.
    const JsonArray members = threeMembers();
    JsonObject first = members.at(0).toObject();
    first.insert(QStringLiteral("devices"),
                 JsonArray{deviceJson(7, QStringLiteral("a2")), deviceJson(7, QStringLiteral("a1"))});
    JsonObject descending = ascending;
    descending.insert(QStringLiteral("members"), JsonArray{members.at(2), members.at(1), first});
    const GroupRoster fromDescending = GroupRoster::verified(descending, kGroup);
    EXPECT_EQ(fromDescending.rosterHash(), roster.rosterHash());
    EXPECT_EQ(fromDescending.members().at(0).userId, 7);
    test::writeCryptoArtifact(QStringLiteral("group/roster_descending.json"), writeJson(descending));
}

struct RosterCase {
    const char* name;
    std::function<void(JsonObject& roster)> change;
    const char* failure;
};

JsonArray membersOf(const JsonObject& roster)
{
    return roster.value(u"members").toArray();
}

void setMember(JsonObject& roster, int index, const JsonObject& member)
{
    JsonArray members;
    const JsonArray old = membersOf(roster);
    for (qsizetype i = 0; i < old.size(); ++i) {
        members.append(i == index ? JsonValue(member) : old.at(i));
    }
    roster.insert(QStringLiteral("members"), members);
}

void rehash(JsonObject& roster)
{
    roster.insert(QStringLiteral("roster_hash"), hashOfListed(membersOf(roster)));
}

TEST(GroupRosterTest, RostersThatDoNotHoldAreRefused)
{
    const char* const invalid = "ChatE2EEV4Exception: invalid_group_e2ee_v5_roster";
    const char* const notReady = "ChatE2EEV4Exception: group_e2ee_v5_roster_not_ready";
    const auto registration = [](const JsonValue& value) {
        return [value](JsonObject& roster) {
            setMember(roster, 1, memberJson(8, JsonArray{deviceJson(8, QStringLiteral("b1"), value)}));
            rehash(roster);
        };
    };
    const RosterCase cases[] = {
        {"sound", [](JsonObject&) {}, "no failure"},
        {"a device twice in one member",
         [](JsonObject& roster) {
             setMember(roster, 1,
                       memberJson(8, JsonArray{deviceJson(8, QStringLiteral("b1")), deviceJson(8, QStringLiteral("b1"))}));
         },
         invalid},
        {"a device shared by two members",
         [](JsonObject& roster) {
             setMember(roster, 2, memberJson(9, JsonArray{deviceJson(9, QStringLiteral("b1"))}));
         },
         invalid},
        {"a member without devices", [](JsonObject& roster) { setMember(roster, 2, memberJson(9, JsonArray{})); },
         notReady},
        {"no members", [](JsonObject& roster) { roster.insert(QStringLiteral("members"), JsonArray{}); }, notReady},
        {"registration 16380", registration(JsonValue(16380)), "no failure"},
        {"registration 16381", registration(JsonValue(16381)), invalid},
        {"registration 0", registration(JsonValue(0)), invalid},
        {"registration as text", registration(JsonValue(QStringLiteral("5"))), invalid},
        {"a changed hash",
         [](JsonObject& roster) {
             roster.insert(QStringLiteral("roster_hash"), QString(43, u'A'));
         },
         "ChatE2EEV4Exception: group_roster_hash_mismatch"},
        {"version 4", [](JsonObject& roster) { roster.insert(QStringLiteral("version"), 4); }, notReady},
        {"not ready", [](JsonObject& roster) { roster.insert(QStringLiteral("ready"), false); }, notReady},
        {"another group", [](JsonObject& roster) { roster.insert(QStringLiteral("group_id"), QStringLiteral("g-78")); },
         notReady},
        {"a user id as text",
         [](JsonObject& roster) {
             JsonObject member = membersOf(roster).at(1).toObject();
             member.insert(QStringLiteral("user_id"), QStringLiteral("8"));
             setMember(roster, 1, member);
         },
         "no failure"},
        {"user id 0",
         [](JsonObject& roster) {
             JsonObject member = membersOf(roster).at(1).toObject();
             member.insert(QStringLiteral("user_id"), 0);
             setMember(roster, 1, member);
         },
         invalid},
        {"a user twice",
         [](JsonObject& roster) { setMember(roster, 2, memberJson(8, JsonArray{deviceJson(8, QStringLiteral("b2"))})); },
         invalid},
        {"a wrong account fingerprint",
         [](JsonObject& roster) {
             JsonObject member = membersOf(roster).at(1).toObject();
             member.insert(QStringLiteral("account_identity_fingerprint"), QString(64, u'0'));
             setMember(roster, 1, member);
         },
         invalid},
        {"a wrong device fingerprint",
         [](JsonObject& roster) {
             JsonObject device = deviceJson(8, QStringLiteral("b1"));
             device.insert(QStringLiteral("device_fingerprint"), QString(64, u'0'));
             setMember(roster, 1, memberJson(8, JsonArray{device}));
         },
         invalid},
        {"a padded key",
         [](JsonObject& roster) {
             JsonObject device = deviceJson(8, QStringLiteral("b1"));
             device.insert(QStringLiteral("signing_public_key"), device.value(u"signing_public_key").toString() + u'=');
             setMember(roster, 1, memberJson(8, JsonArray{device}));
         },
         "FormatException: invalid base64url"},
        {"an empty device id",
         [](JsonObject& roster) { setMember(roster, 1, memberJson(8, JsonArray{deviceJson(8, QString())})); },
         invalid},
    };
    for (const RosterCase& c : cases) {
        JsonObject roster = rosterJson(threeMembers());
        c.change(roster);
        EXPECT_EQ(verifyText(roster), QString::fromLatin1(c.failure)) << c.name;
    }
}

} // namespace
} // namespace vesk
