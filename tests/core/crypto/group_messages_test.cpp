// Group messages between real services: A1 and A2 of user 7, B1 of user 8
// and C1 of user 9 in group "g-1", over the stateful fake of the service
// with its roster and claims. Sending checks the claims against the
// verified roster; receiving trusts a signing key only when the sender's
// account vouched for it, and stores nothing unless the message decrypted.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_group_roster.h"
#include "core/crypto/chat_group_sender_key.h"
#include "core/crypto/chat_remote_device_bundle.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/api/tolvane_api.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "tests/core/crypto/crypto_test_support.h"
#include "tests/core/crypto/direct_messages_fixture.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

constexpr qint64 kUserC = 9;
const QString kGroup = QStringLiteral("g-1");

// The roster's hash over what it lists now, as the service computes it.
void rehashRoster(JsonObject& roster)
{
    QList<GroupRosterMember> members;
    for (const JsonValue& value : roster.value(u"members").toArray()) {
        const JsonObject member = value.toObject();
        GroupRosterMember entry{member.value(u"user_id").toInt(), member.value(u"account_identity_public_key").toString(),
                                member.value(u"account_identity_fingerprint").toString(), {}};
        for (const JsonValue& device : member.value(u"devices").toArray()) {
            const JsonObject d = device.toObject();
            entry.devices.insert(d.value(u"id").toString(),
                                 GroupRosterDevice{d.value(u"id").toString(), d.value(u"device_fingerprint").toString(),
                                                   d.value(u"identity_public_key").toString(),
                                                   d.value(u"signing_public_key").toString(),
                                                   d.value(u"registration_id").toInt()});
        }
        members.append(entry);
    }
    roster.insert(QStringLiteral("roster_hash"), GroupRoster::hashOf(roster.value(u"group_id").toString(), members));
}

// The roster as if user `userId` had another account key, every
// fingerprint and the hash made to match it.
void replaceAccountKey(JsonObject& roster, qint64 userId)
{
    const QString otherKey = b64(Ed25519KeyPair::fromSeed(QByteArray(32, '\x42')).publicKey());
    JsonArray members;
    for (const JsonValue& value : roster.value(u"members").toArray()) {
        JsonObject member = value.toObject();
        if (member.value(u"user_id").toInt() == userId) {
            member.insert(QStringLiteral("account_identity_public_key"), otherKey);
            member.insert(QStringLiteral("account_identity_fingerprint"),
                          ChatRemoteDeviceBundle::accountFingerprint(otherKey));
            JsonArray devices;
            for (const JsonValue& device : member.value(u"devices").toArray()) {
                JsonObject d = device.toObject();
                d.insert(QStringLiteral("device_fingerprint"),
                         ChatRemoteDeviceBundle::calculateDeviceFingerprint(
                             otherKey, d.value(u"id").toString(), d.value(u"identity_public_key").toString(),
                             d.value(u"signing_public_key").toString()));
                devices.append(d);
            }
            member.insert(QStringLiteral("devices"), devices);
        }
        members.append(member);
    }
    roster.insert(QStringLiteral("members"), members);
    rehashRoster(roster);
}

class GroupMessagesTest : public DirectMessagesTest {
public:
    void SetUp() override
    {
        DirectMessagesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        c1 = addDevice(kUserC, QStringLiteral("c1"));
        endpoints.groups.insert(kGroup, QList<qint64>{kUserA, kUserB, kUserC});
    }

    ChatE2EEV4GroupBodyRequest groupRequest(DirectDevice& from, const QString& clientMessageId, const QString& text,
                                            const QString& group = kGroup) const
    {
        return ChatE2EEV4GroupBodyRequest{
            .clientMessageId = clientMessageId,
            .groupId = group,
            .isCurrent = from.isCurrent(),
            .messageType = QStringLiteral("text"),
            .plaintext = text,
            .sessionId = from.session,
            .userId = from.userId,
        };
    }

    // The failure's text, or "no failure" with the body in `body`.
    QString trySend(DirectDevice& from, const QString& clientMessageId, const QString& text, JsonObject* body = nullptr,
                    const QString& group = kGroup)
    {
        return failureText([&] {
            const JsonObject sent =
                blockingWait(from.service->encryptedGroupBody(groupRequest(from, clientMessageId, text, group)));
            if (body) {
                *body = sent;
            }
        });
    }

    JsonObject sendGroup(DirectDevice& from, const QString& clientMessageId, const QString& text,
                         const QString& group = kGroup)
    {
        JsonObject body;
        EXPECT_EQ(trySend(from, clientMessageId, text, &body, group), QStringLiteral("no failure"));
        return body;
    }

    ChatE2EEV4ReceivedGroupMessage receivedGroup(DirectDevice& at, const JsonObject& body, qint64 senderUserId,
                                                 const QString& group = kGroup) const
    {
        return ChatE2EEV4ReceivedGroupMessage{
            .bundle = body.value(u"e2ee_bundle").toObject(),
            .ciphertext = body.value(u"ciphertext").toString(),
            .clientMessageId = body.value(u"client_message_id").toString(),
            .groupId = group,
            .isCurrent = at.isCurrent(),
            .ownMessage = senderUserId == at.userId,
            .nonce = body.value(u"iv").toString(),
            .messageType = QStringLiteral("text"),
            .senderUserId = senderUserId,
            .sessionId = at.session,
            .userId = at.userId,
        };
    }

    QString receiveGroup(DirectDevice& at, ChatE2EEV4ReceivedGroupMessage message)
    {
        std::optional<QString> text;
        const QString failure =
            failureText([&] { text = blockingWait(at.service->decryptGroupMessage(std::move(message))); });
        return failure != u"no failure" ? failure : text.value_or(QStringLiteral("none"));
    }

    QString receiveGroup(DirectDevice& at, const JsonObject& body, qint64 senderUserId)
    {
        return receiveGroup(at, receivedGroup(at, body, senderUserId));
    }

    // The message's bundle re-signed by `by` under its own signing key, as a
    // member working with the server could.
    static JsonObject resignedBy(const JsonObject& body, const DirectDevice& by)
    {
        JsonObject bundle = body.value(u"e2ee_bundle").toObject();
        const ChatDeviceKeyMaterial keys = by.keySet();
        bundle.insert(QStringLiteral("sender_signing_public_key"), b64(keys.signing().publicKey()));
        JsonObject signedPart = bundle;
        signedPart.remove(u"sender_signature");
        signedPart.insert(QStringLiteral("ciphertext"), body.value(u"ciphertext"));
        signedPart.insert(QStringLiteral("iv"), body.value(u"iv"));
        bundle.insert(QStringLiteral("sender_signature"), b64(keys.signing().sign(canonicalJsonUtf8(JsonValue(signedPart)))));
        JsonObject forged = body;
        forged.insert(QStringLiteral("e2ee_bundle"), bundle);
        return forged;
    }

    static JsonObject distributionEntry(const JsonObject& body, qint64 userId, const QString& deviceId)
    {
        return body.value(u"e2ee_bundle")
            .toObject()
            .value(u"distributions")
            .toObject()
            .value(QString::number(userId))
            .toObject()
            .value(deviceId)
            .toObject();
    }

    static qint64 iterationOf(const JsonObject& body)
    {
        return body.value(u"e2ee_bundle").toObject().value(u"iteration").toInt();
    }
    static QString keyIdOf(const JsonObject& body)
    {
        return body.value(u"e2ee_bundle").toObject().value(u"sender_key_id").toString();
    }

    void writeSenderState(DirectDevice& at, const JsonObject& state)
    {
        at.store->values.insert(ChatE2EEV4Service::groupSenderKey(at.userId, kGroup), writeJsonString(JsonValue(state)));
    }

    std::unique_ptr<DirectDevice> c1;
};

TEST_F(GroupMessagesTest, ThreeAccountsWithFourDevicesExchangeGroupMessages)
{
    const JsonObject first = sendGroup(*a1, QStringLiteral("g-m1"), QStringLiteral("Всем привет"));
    writeCryptoArtifact(QStringLiteral("group/a1_first.json"), writeJsonString(JsonValue(first)).toUtf8());
    const JsonObject bundle = first.value(u"e2ee_bundle").toObject();
    EXPECT_EQ(bundle.value(u"distributions").toObject().keys(),
              (QStringList{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")}));
    QStringList expected{a2->deviceId, b1->deviceId, c1->deviceId};
    std::sort(expected.begin(), expected.end());
    JsonArray expectedList;
    for (const QString& id : expected) {
        expectedList.append(id);
    }
    EXPECT_EQ(bundle.value(u"recipient_device_ids").toArray(), expectedList);
    EXPECT_TRUE(distributionEntry(first, kUserA, a1->deviceId).isEmpty()) << "no distribution for the sender itself";
    EXPECT_TRUE(distributionEntry(first, kUserB, b1->deviceId).value(u"initial").isObject());
    for (const FakeE2eeEndpoints::Claim& claim : endpoints.claims) {
        if (claim.byUserId == kUserA) {
            EXPECT_EQ(claim.context, QStringLiteral("group:g-1:") + bundle.value(u"roster_hash").toString());
        }
    }

    for (DirectDevice* at : {a2.get(), b1.get(), c1.get()}) {
        EXPECT_EQ(receiveGroup(*at, first, kUserA), QStringLiteral("Всем привет")) << at->session.toStdString();
    }
    // The first message from a device stores the key its account vouched for.
    EXPECT_EQ(c1->store->values.value(ChatE2EEV4Service::remoteSigningKeyKey(c1->boundary(), a1->deviceId)),
              b64(a1->keySet().signing().publicKey()));
    EXPECT_EQ(receiveGroup(*a1, first, kUserA), QStringLiteral("Всем привет")) << "its own cached text";

    const JsonObject answer = sendGroup(*b1, QStringLiteral("g-m2"), QStringLiteral("И тебе"));
    writeCryptoArtifact(QStringLiteral("group/b1_answer.json"), writeJsonString(JsonValue(answer)).toUtf8());
    EXPECT_FALSE(answer.value(u"e2ee_bundle").toObject().value(u"distributions").toObject().contains(u"8"))
        << "an account's only device delivers to none of its own";
    EXPECT_TRUE(distributionEntry(answer, kUserA, a1->deviceId).value(u"initial").isNull())
        << "B1 answers on the session A1 opened";
    for (DirectDevice* at : {a1.get(), a2.get(), c1.get()}) {
        EXPECT_EQ(receiveGroup(*at, answer, kUserB), QStringLiteral("И тебе")) << at->session.toStdString();
    }

    const JsonObject second = sendGroup(*a1, QStringLiteral("g-m3"), QStringLiteral("Второе"));
    EXPECT_EQ(iterationOf(second), 1);
    EXPECT_EQ(keyIdOf(second), keyIdOf(first));
    EXPECT_TRUE(distributionEntry(second, kUserB, b1->deviceId).value(u"initial").isNull());
    EXPECT_TRUE(distributionEntry(second, kUserC, c1->deviceId).value(u"initial").isObject())
        << "C1 has not answered yet, so its first message rides along";
    for (DirectDevice* at : {a2.get(), b1.get(), c1.get()}) {
        EXPECT_EQ(receiveGroup(*at, second, kUserA), QStringLiteral("Второе")) << at->session.toStdString();
    }
}

TEST_F(GroupMessagesTest, ClaimsThatDifferFromTheRosterStopTheSend)
{
    const QHash<QString, QString> before = a1->messageEntries();
    // B2 registers after the roster the sender reads was made.
    const JsonObject oldRoster = endpoints.rosterOf(kGroup);
    const std::unique_ptr<DirectDevice> b2 = addDevice(kUserB, QStringLiteral("b2"), b1.get());
    endpoints.tamperRoster = [&](JsonObject& roster) { roster = oldRoster; };
    EXPECT_EQ(trySend(*a1, QStringLiteral("g-set"), QStringLiteral("x")),
              QStringLiteral("ChatE2EEV4Exception: group_e2ee_v5_device_set_changed"));

    // The roster names another account key for user 8 than its claim.
    endpoints.tamperRoster = [](JsonObject& roster) { replaceAccountKey(roster, kUserB); };
    EXPECT_EQ(trySend(*a1, QStringLiteral("g-account"), QStringLiteral("x")),
              QStringLiteral("ChatE2EEV4Exception: group_roster_account_identity_changed"));
    endpoints.tamperRoster = {};

    endpoints.tamperClaim = [&](qint64 ofUserId, JsonObject& answer) {
        if (ofUserId != kUserC) {
            return;
        }
        JsonArray devices;
        for (const JsonValue& device : answer.value(u"devices").toArray()) {
            JsonObject d = device.toObject();
            d.insert(QStringLiteral("signing_public_key"), b64(QByteArray(32, '\x09')));
            devices.append(d);
        }
        answer.insert(QStringLiteral("devices"), devices);
    };
    EXPECT_EQ(trySend(*a1, QStringLiteral("g-device"), QStringLiteral("x")),
              QStringLiteral("ChatE2EEV4Exception: group_roster_device_key_changed"));
    endpoints.tamperClaim = {};

    endpoints.tamperRoster = [](JsonObject& roster) {
        roster.insert(QStringLiteral("roster_hash"), QString(43, u'A'));
    };
    EXPECT_EQ(trySend(*a1, QStringLiteral("g-hash"), QStringLiteral("x")),
              QStringLiteral("ChatE2EEV4Exception: group_roster_hash_mismatch"));
    endpoints.tamperRoster = {};

    // A roster without the own account, or naming another key for it.
    endpoints.tamperRoster = [](JsonObject& roster) {
        JsonArray members;
        for (const JsonValue& value : roster.value(u"members").toArray()) {
            if (value.toObject().value(u"user_id").toInt() != kUserA) {
                members.append(value);
            }
        }
        roster.insert(QStringLiteral("members"), members);
        rehashRoster(roster);
    };
    EXPECT_EQ(trySend(*a1, QStringLiteral("g-member"), QStringLiteral("x")),
              QStringLiteral("ChatE2EEV4Exception: group_membership_required"));
    endpoints.tamperRoster = [](JsonObject& roster) { replaceAccountKey(roster, kUserA); };
    EXPECT_EQ(trySend(*a1, QStringLiteral("g-own-key"), QStringLiteral("x")),
              QStringLiteral("ChatE2EEV4Exception: own_account_identity_mismatch"));
    endpoints.tamperRoster = {};

    // The account changes while the roster is on its way.
    endpoints.tamperRoster = [&](JsonObject&) { a1->account.signOut(); };
    // The transport's own check stops it, in the API client's form.
    EXPECT_EQ(trySend(*a1, QStringLiteral("g-stale"), QStringLiteral("x")),
              QStringLiteral("TolvaneApiException(0): stale_auth_context"));
    endpoints.tamperRoster = {};
    *a1->account.current = true;
    EXPECT_EQ(a1->messageEntries(), before) << "no refused send stored anything";
}

TEST_F(GroupMessagesTest, AFailureMidwayStoresNothingAndTheRetryReachesEveryDevice)
{
    const QHash<QString, QString> before = a1->messageEntries();
    // Members go in ascending order: A2's and B1's sessions are opened
    // before C1's claim fails.
    bool failOnce = true;
    endpoints.tamperClaim = [&](qint64 ofUserId, JsonObject& answer) {
        if (ofUserId == kUserC && failOnce) {
            failOnce = false;
            answer.insert(QStringLiteral("devices"), JsonArray{});
        }
    };
    EXPECT_EQ(trySend(*a1, QStringLiteral("g-retry"), QStringLiteral("со второго раза")),
              QStringLiteral("ChatE2EEV4Exception: group_e2ee_v5_device_set_changed"));
    EXPECT_EQ(a1->messageEntries(), before);
    endpoints.tamperClaim = {};

    const JsonObject body = sendGroup(*a1, QStringLiteral("g-retry"), QStringLiteral("со второго раза"));
    EXPECT_EQ(iterationOf(body), 0) << "the failed attempt did not advance the chain";
    for (DirectDevice* at : {a2.get(), b1.get(), c1.get()}) {
        EXPECT_EQ(receiveGroup(*at, body, kUserA), QStringLiteral("со второго раза")) << at->session.toStdString();
    }
}

TEST_F(GroupMessagesTest, TwoSendsStartedTogetherRunOneAfterTheOther)
{
    QCoro::Task<JsonObject> first = a1->service->encryptedGroupBody(groupRequest(*a1, QStringLiteral("c-1"), QStringLiteral("раз")));
    QCoro::Task<JsonObject> second = a1->service->encryptedGroupBody(groupRequest(*a1, QStringLiteral("c-2"), QStringLiteral("два")));
    const JsonObject one = blockingWait(std::move(first));
    const JsonObject two = blockingWait(std::move(second));
    EXPECT_EQ(iterationOf(one), 0);
    EXPECT_EQ(iterationOf(two), 1);
    EXPECT_EQ(keyIdOf(two), keyIdOf(one));
    // Read in the other order: the later message first.
    EXPECT_EQ(receiveGroup(*b1, two, kUserA), QStringLiteral("два"));
    EXPECT_EQ(receiveGroup(*b1, one, kUserA), QStringLiteral("раз"));
}

TEST_F(GroupMessagesTest, TheSameClientMessageIdAnswersTheStoredBodyEvenAfterARosterChange)
{
    const JsonObject first = sendGroup(*b1, QStringLiteral("g-same"), QStringLiteral("один раз"));
    const std::unique_ptr<DirectDevice> c2 = addDevice(kUserC, QStringLiteral("c2"), c1.get());
    const int claimsBefore = int(endpoints.claims.size());
    const JsonObject again = sendGroup(*b1, QStringLiteral("g-same"), QStringLiteral("один раз"));
    EXPECT_EQ(writeJsonString(JsonValue(again)), writeJsonString(JsonValue(first)));
    EXPECT_EQ(int(endpoints.claims.size()), claimsBefore) << "nothing claimed for a retry";

    // A new message sees the new roster: a new chain, and C2 is reached.
    const JsonObject next = sendGroup(*b1, QStringLiteral("g-next"), QStringLiteral("новый состав"));
    EXPECT_NE(keyIdOf(next), keyIdOf(first));
    EXPECT_EQ(iterationOf(next), 0);
    EXPECT_EQ(receiveGroup(*c2, next, kUserB), QStringLiteral("новый состав"));
}

TEST_F(GroupMessagesTest, ChainsRotateAfterAHundredMessagesAndADay)
{
    endpoints.groups.insert(QStringLiteral("g-pair"), QList<qint64>{kUserB, kUserC});
    QString keyId;
    for (int i = 0; i < 100; ++i) {
        const JsonObject body = sendGroup(*b1, QStringLiteral("pair-%1").arg(i), QStringLiteral("n%1").arg(i),
                                          QStringLiteral("g-pair"));
        ASSERT_EQ(iterationOf(body), i);
        if (i == 0) {
            keyId = keyIdOf(body);
        }
        ASSERT_EQ(keyIdOf(body), keyId);
    }
    const JsonObject hundredFirst =
        sendGroup(*b1, QStringLiteral("pair-100"), QStringLiteral("n100"), QStringLiteral("g-pair"));
    EXPECT_NE(keyIdOf(hundredFirst), keyId);
    EXPECT_EQ(iterationOf(hundredFirst), 0);

    // Age, on the fake clock.
    const JsonObject start = sendGroup(*a1, QStringLiteral("age-0"), QStringLiteral("t0"));
    clock.advance(24 * 3'600'000'000LL - 60'000'000LL);
    const JsonObject almost = sendGroup(*a1, QStringLiteral("age-1"), QStringLiteral("t1"));
    EXPECT_EQ(keyIdOf(almost), keyIdOf(start));
    EXPECT_EQ(iterationOf(almost), 1);
    clock.advance(60'000'000LL);
    const JsonObject day = sendGroup(*a1, QStringLiteral("age-2"), QStringLiteral("t2"));
    EXPECT_NE(keyIdOf(day), keyIdOf(start));
    EXPECT_EQ(iterationOf(day), 0);
    EXPECT_EQ(receiveGroup(*c1, day, kUserA), QStringLiteral("t2"));
}

TEST_F(GroupMessagesTest, StoredChainsOfAnotherDeviceOrWithoutADateGiveWay)
{
    const JsonObject first = sendGroup(*a1, QStringLiteral("st-0"), QStringLiteral("a"));
    const QString stored = a1->store->values.value(ChatE2EEV4Service::groupSenderKey(kUserA, kGroup));
    const JsonObject state = parseJson(stored.toUtf8()).toObject();
    EXPECT_EQ(state.value(u"iteration").toInt(), 1);

    // Iteration 99 is used once more, 100 rotates.
    JsonObject at99 = state;
    at99.insert(QStringLiteral("iteration"), 99);
    writeSenderState(*a1, at99);
    const JsonObject used = sendGroup(*a1, QStringLiteral("st-99"), QStringLiteral("b"));
    EXPECT_EQ(iterationOf(used), 99);
    EXPECT_EQ(keyIdOf(used), keyIdOf(first));
    EXPECT_EQ(receiveGroup(*b1, used, kUserA), QStringLiteral("b"));
    const JsonObject rotated = sendGroup(*a1, QStringLiteral("st-100"), QStringLiteral("c"));
    EXPECT_EQ(iterationOf(rotated), 0);
    EXPECT_NE(keyIdOf(rotated), keyIdOf(first));

    JsonObject otherDevice = state;
    otherDevice.insert(QStringLiteral("sender_device_id"), QStringLiteral("replaced-device"));
    writeSenderState(*a1, otherDevice);
    const JsonObject fresh = sendGroup(*a1, QStringLiteral("st-dev"), QStringLiteral("d"));
    EXPECT_EQ(iterationOf(fresh), 0);
    EXPECT_NE(keyIdOf(fresh), keyIdOf(first));

    JsonObject undated = parseJson(a1->store->values.value(ChatE2EEV4Service::groupSenderKey(kUserA, kGroup)).toUtf8())
                             .toObject();
    undated.remove(u"created_at");
    writeSenderState(*a1, undated);
    const JsonObject afterUndated = sendGroup(*a1, QStringLiteral("st-date"), QStringLiteral("e"));
    EXPECT_EQ(iterationOf(afterUndated), 0);
    EXPECT_NE(keyIdOf(afterUndated), keyIdOf(fresh));

    // An older-form entry is read once and copied to the stable key.
    const QString olderKey = ChatE2EEV4Service::legacyCopiesPrefix(QLatin1StringView(":group-sender:"), kUserA)
        + QStringLiteral("old-session:") + ChatE2EEV4Service::shortHash(kGroup);
    const QString current = a1->store->values.take(ChatE2EEV4Service::groupSenderKey(kUserA, kGroup));
    a1->store->values.insert(olderKey, current);
    const JsonObject migrated = sendGroup(*a1, QStringLiteral("st-old"), QStringLiteral("f"));
    EXPECT_EQ(keyIdOf(migrated), keyIdOf(afterUndated));
    EXPECT_EQ(iterationOf(migrated), 1);
    EXPECT_TRUE(a1->store->values.contains(olderKey)) << "the older entry stays";

    // A stable entry that does not read stops the send; nothing moves on.
    writeSenderState(*a1, JsonObject{{QStringLiteral("group_id"), kGroup}});
    const QHash<QString, QString> broken = a1->messageEntries();
    EXPECT_EQ(trySend(*a1, QStringLiteral("st-bad"), QStringLiteral("g")),
              QStringLiteral("ChatGroupSenderKeyException: invalid_group_sender_state"));
    EXPECT_EQ(a1->messageEntries(), broken);
}

TEST_F(GroupMessagesTest, ReceivingFollowsTheCallersExpectations)
{
    const JsonObject body = sendGroup(*a1, QStringLiteral("r-1"), QStringLiteral("ожидания"));

    ChatE2EEV4ReceivedGroupMessage upper = receivedGroup(*b1, body, kUserA);
    upper.messageType = QStringLiteral("TEXT");
    EXPECT_EQ(receiveGroup(*b1, upper), QStringLiteral("ожидания"));

    // Cached: served without any signature or ratchet work.
    ChatE2EEV4ReceivedGroupMessage unsigned_ = receivedGroup(*b1, body, kUserA);
    unsigned_.bundle.insert(QStringLiteral("sender_signature"), QStringLiteral("not-a-signature"));
    EXPECT_EQ(receiveGroup(*b1, unsigned_), QStringLiteral("ожидания"));
    // A cached text serves only its own group and sender.
    ChatE2EEV4ReceivedGroupMessage elsewhere = receivedGroup(*b1, body, kUserA);
    elsewhere.groupId = QStringLiteral("g-2");
    EXPECT_EQ(receiveGroup(*b1, elsewhere), QStringLiteral("ChatE2EEV4Exception: group_e2ee_v5_binding_mismatch"));

    ChatE2EEV4ReceivedGroupMessage titled = receivedGroup(*c1, body, kUserA);
    titled.bundle.insert(QStringLiteral("message_type"), QStringLiteral("Text"));
    titled.messageType = QStringLiteral("Text");
    EXPECT_EQ(receiveGroup(*c1, titled), QStringLiteral("ChatE2EEV4Exception: group_e2ee_v5_binding_mismatch"));
    ChatE2EEV4ReceivedGroupMessage otherSender = receivedGroup(*c1, body, kUserA);
    otherSender.senderUserId = kUserB;
    EXPECT_EQ(receiveGroup(*c1, otherSender), QStringLiteral("ChatE2EEV4Exception: group_e2ee_v5_binding_mismatch"));

    // An own message of this device whose cached text is gone.
    a1->store->values.remove(ChatE2EEV4Service::localPlaintextKey(kUserA, QStringLiteral("r-1")));
    EXPECT_EQ(receiveGroup(*a1, body, kUserA), QStringLiteral("none"));

    // No distribution for this device.
    JsonObject unrouted = body;
    JsonObject bundle = body.value(u"e2ee_bundle").toObject();
    JsonObject distributions = bundle.value(u"distributions").toObject();
    distributions.remove(u"9");
    bundle.insert(QStringLiteral("distributions"), distributions);
    unrouted.insert(QStringLiteral("e2ee_bundle"), bundle);
    const QHash<QString, QString> before = c1->messageEntries();
    EXPECT_EQ(receiveGroup(*c1, resignedBy(unrouted, *a1), kUserA),
              QStringLiteral("ChatE2EEV4Exception: group_message_not_routed_to_this_device"));
    EXPECT_EQ(c1->messageEntries(), before);
    EXPECT_EQ(receiveGroup(*c1, body, kUserA), QStringLiteral("ожидания"));
}

TEST_F(GroupMessagesTest, ATextCachedForAnotherConversationDoesNotServe)
{
    // C1 holds the text of a direct message from B under the same id.
    const JsonObject direct = send(*b1, kUserC, QStringLiteral("shared-id"), QStringLiteral("личное"));
    EXPECT_EQ(receive(*c1, direct, kUserB), QStringLiteral("личное"));
    const JsonObject body = sendGroup(*a1, QStringLiteral("shared-id"), QStringLiteral("для группы"));
    EXPECT_EQ(receiveGroup(*c1, body, kUserA), QStringLiteral("для группы"));
}

TEST_F(GroupMessagesTest, TheGroupIdStaysOnePathSegment)
{
    const QString odd = QStringLiteral("g-1/../../../v4/devices/me");
    EXPECT_NE(trySend(*a1, QStringLiteral("odd"), QStringLiteral("x"), nullptr, odd), QStringLiteral("no failure"));
    ASSERT_FALSE(fake.requests().isEmpty());
    EXPECT_EQ(fake.requests().last().rawPath.toStdString(),
              "/api/messages/e2ee/v5/groups/g-1%2F..%2F..%2F..%2Fv4%2Fdevices%2Fme/roster/");
}

TEST_F(GroupMessagesTest, AMemberCannotReSignAnotherMembersMessageUnderItsOwnKey)
{
    // A new session: the accepted bundle of A1 names A1's signing key.
    const JsonObject first = sendGroup(*a1, QStringLiteral("f-1"), QStringLiteral("подлинное"));
    const QHash<QString, QString> before = c1->messageEntries();
    EXPECT_EQ(receiveGroup(*c1, resignedBy(first, *b1), kUserA),
              QStringLiteral("ChatE2EEV4Exception: group_sender_signing_key_mismatch"));
    EXPECT_EQ(c1->messageEntries(), before) << "nothing stored";
    EXPECT_EQ(receiveGroup(*c1, first, kUserA), QStringLiteral("подлинное")) << "the one-time pre-key is not spent";

    // A held session: only the stored record counts.
    const JsonObject second = sendGroup(*a1, QStringLiteral("f-2"), QStringLiteral("второе подлинное"));
    const QHash<QString, QString> held = c1->messageEntries();
    EXPECT_EQ(receiveGroup(*c1, resignedBy(second, *b1), kUserA),
              QStringLiteral("ChatE2EEV4Exception: group_sender_signing_key_mismatch"));
    EXPECT_EQ(c1->messageEntries(), held);

    // A held session without a signing record is refused, not trusted.
    const QString recordKey = ChatE2EEV4Service::remoteSigningKeyKey(c1->boundary(), a1->deviceId);
    const QString record = c1->store->values.take(recordKey);
    const QHash<QString, QString> withoutRecord = c1->messageEntries();
    EXPECT_EQ(receiveGroup(*c1, second, kUserA),
              QStringLiteral("ChatE2EEV4Exception: group_sender_signing_key_mismatch"));
    EXPECT_EQ(c1->messageEntries(), withoutRecord);
    c1->store->values.insert(recordKey, record);
    EXPECT_EQ(receiveGroup(*c1, second, kUserA), QStringLiteral("второе подлинное"));
}

TEST_F(GroupMessagesTest, ATamperedCiphertextSpendsNothing)
{
    const JsonObject first = sendGroup(*a1, QStringLiteral("t-1"), QStringLiteral("целое"));
    const QByteArray sealed = b64decodeTolerant(first.value(u"ciphertext").toString());
    QByteArray flipped = sealed;
    flipped[0] = char(flipped[0] ^ 0x01);
    for (DirectDevice* at : {b1.get(), c1.get()}) {
        const QHash<QString, QString> before = at->messageEntries();
        ChatE2EEV4ReceivedGroupMessage tampered = receivedGroup(*at, first, kUserA);
        tampered.ciphertext = b64(flipped);
        // The signature covers the ciphertext; re-signing by the true sender
        // would be needed to reach the cipher, so check the refusal of both.
        EXPECT_EQ(receiveGroup(*at, tampered), QStringLiteral("ChatE2EEV4Exception: invalid_group_sender_signature"));
        JsonObject resigned = first;
        resigned.insert(QStringLiteral("ciphertext"), b64(flipped));
        EXPECT_EQ(receiveGroup(*at, resignedBy(resigned, *a1), kUserA),
                  QStringLiteral("ChatGroupSenderKeyException: group_message_authentication_failed"));
        EXPECT_EQ(at->messageEntries(), before) << "the distribution's message key is not spent";
        EXPECT_EQ(receiveGroup(*at, first, kUserA), QStringLiteral("целое"));
    }
}

// Device P of user 10 is the Python reference: it registers with the fake,
// joins group "g-ref" with user 7, checks the roster hash, reads what A1
// sends it and sends A's devices a body of its own making.
TEST_F(GroupMessagesTest, TheReferenceDeviceSendsAndReceivesGroupBodies)
{
    constexpr qint64 kUserP = 10;
    const QString group = QStringLiteral("g-ref");
    const qint64 now = clock.now().micros();
    for (const qint64 iteration : {0, 7, 10}) {
        const QByteArray chainKey(32, '\x07');
        const JsonObject theirs = askCryptoReference(JsonObject{{QStringLiteral("op"), QStringLiteral("group_derive")},
                                                                {QStringLiteral("chain_key_hex"), QString::fromLatin1(chainKey.toHex())},
                                                                {QStringLiteral("label"), QStringLiteral("message")},
                                                                {QStringLiteral("iteration"), iteration}});
        EXPECT_EQ(theirs.value(u"key_hex").toString(),
                  QString::fromLatin1(
                      ChatGroupSenderKey::derive(SecureBytes(chainKey), QLatin1StringView("message"), iteration)
                          .view()
                          .toByteArray()
                          .toHex()))
            << iteration;
    }
    const JsonObject keySet = askCryptoReference(JsonObject{{QStringLiteral("op"), QStringLiteral("generate_key_set")},
                                                            {QStringLiteral("account_seed_hex"), QString(64, u'6')},
                                                            {QStringLiteral("now_micros"), now},
                                                            {QStringLiteral("seed"), QStringLiteral("group device p")}})
                                  .value(u"key_set")
                                  .toObject();
    const JsonObject registration =
        parseJson(askCryptoReference(JsonObject{{QStringLiteral("op"), QStringLiteral("registration_body")},
                                                {QStringLiteral("key_set"), keySet},
                                                {QStringLiteral("recovery"), JsonObject{}},
                                                {QStringLiteral("user_id"), kUserP}})
                      .value(u"body_text")
                      .toString()
                      .toUtf8())
            .toObject();
    endpoints.registerBundle(kUserP, registration);
    endpoints.groups.insert(group, QList<qint64>{kUserP, kUserA});

    // The roster hash, computed by the reference from what the roster lists.
    const JsonObject roster = endpoints.rosterOf(group);
    writeCryptoArtifact(QStringLiteral("group/roster_reference.json"), writeJsonString(JsonValue(roster)).toUtf8());
    const JsonObject hashed = askCryptoReference(JsonObject{{QStringLiteral("op"), QStringLiteral("group_roster_hash")},
                                                            {QStringLiteral("group_id"), group},
                                                            {QStringLiteral("members"), roster.value(u"members")}});
    EXPECT_EQ(hashed.value(u"roster_hash").toString(), GroupRoster::verified(roster, group).rosterHash());

    // A1 to P.
    const JsonObject toP = sendGroup(*a1, QStringLiteral("to-p"), QStringLiteral("Привет, эталон"), group);
    writeCryptoArtifact(QStringLiteral("group/a1_to_reference.json"), writeJsonString(JsonValue(toP)).toUtf8());
    const JsonObject read = askCryptoReference(JsonObject{{QStringLiteral("op"), QStringLiteral("group_receive")},
                                                          {QStringLiteral("body"), toP},
                                                          {QStringLiteral("key_set"), keySet},
                                                          {QStringLiteral("user_id"), kUserP},
                                                          {QStringLiteral("now_micros"), now}});
    EXPECT_EQ(read.value(u"plaintext").toString(), QStringLiteral("Привет, эталон")) << read.value(u"error").toString().toStdString();
    EXPECT_EQ(read.value(u"sender_device_id").toString(), a1->deviceId);
    EXPECT_TRUE(read.value(u"signature_verified").toBool());
    EXPECT_TRUE(read.value(u"distribution_bound").toBool());

    // P claims A's devices from the fake in the group's context and sends.
    endpoints.bindToken(QStringLiteral("token-of-p"), kUserP);
    TolvaneApiOptions options;
    options.baseUrl = QStringLiteral("https://api.vesk.test/api");
    const std::shared_ptr<TolvaneApi> pApi = TolvaneApi::create(options);
    pApi->setToken(QStringLiteral("token-of-p"));
    TolvaneChatE2EEV4Transport pTransport(pApi);
    const QString rosterHash = roster.value(u"roster_hash").toString();
    const JsonObject claimBody{{QStringLiteral("claim_context"), QStringLiteral("group:g-ref:") + rosterHash}};
    const JsonObject claimed = blockingWait(pTransport.postJson(QStringLiteral("/messages/e2ee/v4/users/7/devices/"), claimBody,
                                                                ChatE2EEV4Boundary{kUserP, QStringLiteral("p"), [] { return true; }}));
    EXPECT_EQ(claimed.value(u"devices").toArray().size(), 2);
    const JsonObject sent = askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("group_send")},
        {QStringLiteral("key_set"), keySet},
        {QStringLiteral("members"),
         JsonArray{JsonObject{{QStringLiteral("user_id"), kUserA},
                              {QStringLiteral("account_key"), claimed.value(u"account_identity_public_key")},
                              {QStringLiteral("devices"), claimed.value(u"devices")}}}},
        {QStringLiteral("fields"), JsonObject{{QStringLiteral("group_id"), group},
                                              {QStringLiteral("roster_hash"), rosterHash},
                                              {QStringLiteral("sender_user_id"), kUserP},
                                              {QStringLiteral("client_message_id"), QStringLiteral("from-p")},
                                              {QStringLiteral("message_type"), QStringLiteral("text")},
                                              {QStringLiteral("plaintext"), QStringLiteral("Ответ эталона")}}},
        {QStringLiteral("now_micros"), now},
        {QStringLiteral("seed"), QStringLiteral("group device p sends")}});
    const JsonObject fromP = sent.value(u"body").toObject();
    writeCryptoArtifact(QStringLiteral("group/reference_to_a.json"), writeJsonString(JsonValue(fromP)).toUtf8());
    for (DirectDevice* at : {a1.get(), a2.get()}) {
        ChatE2EEV4ReceivedGroupMessage message = receivedGroup(*at, fromP, kUserP);
        message.groupId = group;
        EXPECT_EQ(receiveGroup(*at, message), QStringLiteral("Ответ эталона")) << at->session.toStdString();
    }
}

} // namespace
} // namespace vesk::test
