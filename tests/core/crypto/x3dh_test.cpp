// Opening pairwise sessions between two devices of ours: both roles agree
// with and without a one-time pre-key, the one-time key is spent only in
// the material handed back, older signed pre-keys serve until pruned, and
// the targets, the loopback and the initial message's form are checked.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_x3dh.h"
#include "core/json/json_writer.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "core/util/uuid.h"
#include "tests/core/crypto/pairwise_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::signedDeviceJson;
using test::thrownText;

constexpr qint64 kAlice = 1001;
constexpr qint64 kBob = 9999999999;
constexpr qint64 kX3dhStartMicros = 1717243200123456;

class X3dhTest : public ::testing::Test {
protected:
    X3dhTest()
        : random(0xA11CE), clock(Instant::fromMicros(kX3dhStartMicros)), x3dh(random, clock), ratchet(random, clock),
          aliceAccount(Ed25519KeyPair::generate(random)), bobAccount(Ed25519KeyPair::generate(random)),
          alice(ChatDeviceKeyMaterial::generate(aliceAccount, random, clock)),
          bob(ChatDeviceKeyMaterial::generate(bobAccount, random, clock))
    {
        clock.advance(3600LL * 1000000);
    }

    ChatX3dhInitiation aliceToBob(std::optional<qint64> oneTime = 10)
    {
        return x3dh.initiate(alice, kAlice, b64(bobAccount.publicKey()), signedDeviceJson(bob, kBob, oneTime), kBob);
    }

    QString acceptText(const ChatX3dhInitialMessage& message, const ChatDeviceKeyMaterial& own, qint64 user = kBob)
    {
        return thrownText([&] { static_cast<void>(x3dh.accept(message, own, user)); });
    }

    // Both states talk: one message each way, across the responder's first
    // DH step.
    void expectTalking(ChatDoubleRatchetState initiator, ChatDoubleRatchetState responder)
    {
        ChatRatchetEncryptResult hello = ratchet.encrypt("ad", "привет", initiator);
        ChatRatchetDecryptResult opened = ratchet.decrypt("ad", hello.envelope, responder);
        EXPECT_EQ(opened.plaintext.view(), QByteArrayView("привет"));
        ChatRatchetEncryptResult reply = ratchet.encrypt("ad", "reply", opened.state);
        EXPECT_EQ(ratchet.decrypt("ad", reply.envelope, hello.state).plaintext.view(), QByteArrayView("reply"));
    }

    SeededRandom random;
    FakeClock clock;
    ChatX3dh x3dh;
    ChatDoubleRatchet ratchet;
    Ed25519KeyPair aliceAccount;
    Ed25519KeyPair bobAccount;
    ChatDeviceKeyMaterial alice;
    ChatDeviceKeyMaterial bob;
};

TEST_F(X3dhTest, BothRolesOpenTalkingSessionsWithAndWithoutAOneTimePreKey)
{
    for (const std::optional<qint64> oneTime : {std::optional<qint64>(10), std::optional<qint64>()}) {
        ChatX3dhInitiation initiation = aliceToBob(oneTime);
        EXPECT_EQ(initiation.initial.targetOneTimePreKeyId, oneTime);
        EXPECT_EQ(initiation.initial.targetDeviceId, bob.deviceId());
        EXPECT_EQ(initiation.initial.targetSignedPreKeyId, 1);
        EXPECT_EQ(initiation.state.sessionId(), initiation.initial.sessionId);
        const ChatX3dhInitialMessage received = ChatX3dhInitialMessage::fromJson(initiation.initial.toJson());
        ChatX3dhAcceptance acceptance = x3dh.accept(received, bob, kBob);
        EXPECT_EQ(acceptance.sender.deviceId(), alice.deviceId());
        EXPECT_EQ(acceptance.state.remoteDeviceId(), alice.deviceId());
        EXPECT_EQ(acceptance.state.sessionId(), initiation.initial.sessionId);
        expectTalking(std::move(initiation.state), std::move(acceptance.state));

        // The one-time key is gone from the set handed back, and only there.
        EXPECT_EQ(acceptance.material.oneTimePreKeys().size(), oneTime ? 49u : 50u);
        EXPECT_EQ(bob.oneTimePreKeys().size(), 50u);
        if (oneTime) {
            EXPECT_EQ(acceptance.material.oneTimePreKeys().front().id, 11);
            EXPECT_EQ(acceptance.material.toJson().value(u"one_time_prekeys").toObject().contains(u"10"), false);
            EXPECT_EQ(acceptText(received, acceptance.material),
                      QStringLiteral("FormatException: X3DH one-time prekey unavailable"));
        }
    }
}

TEST_F(X3dhTest, AMessageForAPreviousSignedPreKeyIsAcceptedUntilThatKeyIsPruned)
{
    const ChatX3dhInitiation initiation = aliceToBob(10);
    const ChatDeviceKeyMaterial once = bob.rotateSignedPreKey(random, clock);
    ChatX3dhAcceptance acceptance = x3dh.accept(initiation.initial, once, kBob);
    // Key 10 was retired with its batch; spending it takes it from there.
    EXPECT_EQ(once.retiredOneTimePreKeys().size(), 50u);
    EXPECT_EQ(acceptance.material.retiredOneTimePreKeys().size(), 49u);
    EXPECT_EQ(acceptance.material.oneTimePreKeys().size(), 50u);
    expectTalking(initiation.state, std::move(acceptance.state));

    const ChatDeviceKeyMaterial twice = once.rotateSignedPreKey(random, clock);
    EXPECT_EQ(acceptText(initiation.initial, twice), QStringLiteral("none")) << "key 1 is still kept as n-1";
    const ChatDeviceKeyMaterial thrice = twice.rotateSignedPreKey(random, clock);
    EXPECT_EQ(acceptText(initiation.initial, thrice), QStringLiteral("FormatException: X3DH target mismatch"));
}

TEST_F(X3dhTest, AcceptingChecksTheTargetAndRefusesItsOwnDevice)
{
    const ChatX3dhInitiation initiation = aliceToBob(std::nullopt);
    ChatX3dhInitialMessage otherDevice = initiation.initial;
    otherDevice.targetDeviceId = bob.deviceId() + QStringLiteral(" ");
    ChatX3dhInitialMessage otherPreKey = initiation.initial;
    otherPreKey.targetSignedPreKeyId = 2;
    EXPECT_EQ(acceptText(initiation.initial, bob, kBob - 1), QStringLiteral("FormatException: X3DH target mismatch"));
    EXPECT_EQ(acceptText(otherDevice, bob), QStringLiteral("FormatException: X3DH target mismatch"));
    EXPECT_EQ(acceptText(otherPreKey, bob), QStringLiteral("FormatException: X3DH target mismatch"));
    ChatX3dhInitialMessage otherSender = initiation.initial;
    otherSender.senderUserId = kAlice + 1;
    EXPECT_EQ(acceptText(otherSender, bob), QStringLiteral("FormatException: invalid account device signature"));

    // Initiating towards the own device is allowed; accepting from it is not.
    const ChatX3dhInitiation toSelf =
        x3dh.initiate(alice, kAlice, b64(aliceAccount.publicKey()), signedDeviceJson(alice, kAlice, 11), kAlice);
    EXPECT_EQ(acceptText(toSelf.initial, alice, kAlice), QStringLiteral("FormatException: X3DH loopback is not allowed"));
}

TEST_F(X3dhTest, TheSendersExpiredPreKeyDoesNotMatterWhenAccepting)
{
    ChatX3dhInitiation initiation = aliceToBob(std::nullopt);
    const qint64 nowSecond = clock.now().seconds();
    clock.setNow(Instant::fromSeconds(nowSecond));
    initiation.initial.senderDevice = signedDeviceJson(alice, kAlice, std::nullopt, {.expiresAtSeconds = nowSecond});
    EXPECT_EQ(acceptText(initiation.initial, bob), QStringLiteral("none"));
    // The same device would not do as a target.
    EXPECT_EQ(thrownText([&] {
                  static_cast<void>(x3dh.initiate(bob, kBob, b64(aliceAccount.publicKey()),
                                                  initiation.initial.senderDevice, kAlice));
              }),
              QStringLiteral("FormatException: expired signed prekey"));
}

TEST_F(X3dhTest, TheSharedSecretTakesThreeOrFourAgreements)
{
    for (const qsizetype size : {0, 32, 95, 96, 97, 127, 128, 160}) {
        const QString text = thrownText([&] {
            const SecureBytes secret = ChatX3dh::deriveSharedSecret(QByteArray(size, '\x11'), QStringLiteral("a"),
                                                                     QStringLiteral("b"), QStringLiteral("c"),
                                                                     QStringLiteral("d"), QStringLiteral("e"));
            EXPECT_EQ(secret.size(), 32);
        });
        EXPECT_EQ(text, size == 96 || size == 128 ? QStringLiteral("none") : QStringLiteral("FormatException: invalid X3DH input"))
            << size;
    }
}

TEST_F(X3dhTest, SessionIdentifiersAreVersionFourUuids)
{
    const QRegularExpression layout(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_TRUE(layout.match(aliceToBob().initial.sessionId).hasMatch());
    QSet<QChar> variants;
    for (int i = 0; i < 200; ++i) {
        const QString uuid = randomUuidV4(random);
        ASSERT_TRUE(layout.match(uuid).hasMatch()) << qPrintable(uuid);
        EXPECT_EQ(uuid.at(14), u'4');
        variants.insert(uuid.at(19));
    }
    EXPECT_EQ(variants.size(), 4) << "all of 8, 9, a and b turn up";
}

TEST_F(X3dhTest, TheInitialMessageKeepsItsKeyOrderAndReadsItsValuesStrictly)
{
    const ChatX3dhInitialMessage withOneTime = aliceToBob(12).initial;
    QStringList keys;
    for (const JsonObject::Entry& entry : withOneTime.toJson()) {
        keys.append(entry.key);
    }
    EXPECT_EQ(keys.join(u','),
              QStringLiteral("version,scheme,session_id,sender_user_id,sender_account_identity_public_key,sender_device,"
                             "sender_ephemeral_public_key,target_user_id,target_device_id,target_signed_prekey_id,"
                             "target_one_time_prekey_id"));
    EXPECT_FALSE(aliceToBob(std::nullopt).initial.toJson().contains(u"target_one_time_prekey_id"));
    EXPECT_EQ(writeJson(ChatX3dhInitialMessage::fromJson(withOneTime.toJson()).toJson()), writeJson(withOneTime.toJson()));

    const struct {
        const char* key;
        JsonValue value;
        const char* expected;
    } cases[] = {
        {"version", JsonValue(QStringLiteral("4")), "FormatException: unsupported X3DH message"},
        {"scheme", JsonValue(QStringLiteral("x3dh-x25519-ed25519-v2")), "FormatException: unsupported X3DH message"},
        {"sender_user_id", JsonValue(10000000000LL), "FormatException: invalid user id"},
        {"target_user_id", JsonValue(QStringLiteral("9999999999")), "none"},
        {"sender_ephemeral_public_key", JsonValue(b64(QByteArray(32, '\0'))), "FormatException: invalid X25519 public key"},
        {"target_signed_prekey_id", JsonValue(0), "FormatException: invalid positive integer"},
        {"target_one_time_prekey_id", JsonValue(), "none"},
        {"target_one_time_prekey_id", JsonValue(QStringLiteral("")), "FormatException: invalid positive integer"},
    };
    for (const auto& row : cases) {
        JsonObject json = withOneTime.toJson();
        json.insert(QString::fromLatin1(row.key), row.value);
        EXPECT_EQ(thrownText([&] { static_cast<void>(ChatX3dhInitialMessage::fromJson(json)); }),
                  QString::fromLatin1(row.expected))
            << row.key;
    }
    JsonObject nullOneTime = withOneTime.toJson();
    nullOneTime.insert(QStringLiteral("target_one_time_prekey_id"), JsonValue());
    EXPECT_FALSE(ChatX3dhInitialMessage::fromJson(nullOneTime).targetOneTimePreKeyId.has_value());
}

} // namespace
} // namespace vesk
