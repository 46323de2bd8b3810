// The double ratchet against itself: delivery out of order, the skip and
// store limits, tampering, the refusals of a session that cannot act yet,
// identifiers and the stored form. Every failure must leave the caller's
// state as it was, which the tests check through its JSON.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_double_ratchet.h"
#include "core/crypto/primitives/aes_gcm.h"
#include "core/crypto/primitives/x25519.h"
#include "core/json/json_writer.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "tests/core/crypto/pairwise_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesk {
namespace {

using test::thrownText;

const QByteArray kRatchetAad = QByteArrayLiteral("conversation 42 / message binding");
const QString kRatchetAuthFailure = QStringLiteral("AeadAuthenticationError: message authentication failed");

class DoubleRatchetTest : public ::testing::Test {
protected:
    DoubleRatchetTest()
        : random(0x5EED), clock(Instant::fromMicros(1717243200123456)), ratchet(random, clock),
          secret(SecureBytes::random(random, 32)), bobPreKey(X25519KeyPair::generate(random)),
          alice(ratchet.initializeInitiator(QStringLiteral("alice-device"), QStringLiteral("bob-device"),
                                            bobPreKey.publicKey(), QStringLiteral("session-1"), secret)),
          bob(ratchet.initializeResponder(QStringLiteral("bob-device"), bobPreKey, QStringLiteral("alice-device"),
                                          QStringLiteral("session-1"), secret))
    {
    }

    // `count` messages "<prefix><i>" from `from`, which advances.
    std::vector<ChatRatchetEnvelope> send(ChatDoubleRatchetState& from, int count, const char* prefix = "m")
    {
        std::vector<ChatRatchetEnvelope> envelopes;
        for (int i = 0; i < count; ++i) {
            ChatRatchetEncryptResult result =
                ratchet.encrypt(kRatchetAad, QByteArray(prefix) + QByteArray::number(i), from);
            from = std::move(result.state);
            envelopes.push_back(std::move(result.envelope));
        }
        return envelopes;
    }

    QByteArray receive(ChatDoubleRatchetState& at, const ChatRatchetEnvelope& envelope,
                       const QByteArray& aad = kRatchetAad)
    {
        ChatRatchetDecryptResult result = ratchet.decrypt(aad, envelope, at);
        at = std::move(result.state);
        return result.plaintext.view().toByteArray();
    }

    // The failure text of a decryption; the state must come out unchanged.
    QString refusal(const ChatDoubleRatchetState& at, const ChatRatchetEnvelope& envelope,
                    const QByteArray& aad = kRatchetAad)
    {
        const QByteArray before = writeJson(at.toJson());
        const QString text = thrownText([&] { static_cast<void>(ratchet.decrypt(aad, envelope, at)); });
        EXPECT_EQ(writeJson(at.toJson()), before) << "the caller's state changed";
        return text;
    }

    SeededRandom random;
    FakeClock clock;
    ChatDoubleRatchet ratchet;
    SecureBytes secret;
    X25519KeyPair bobPreKey;
    ChatDoubleRatchetState alice;
    ChatDoubleRatchetState bob;
};

TEST_F(DoubleRatchetTest, MessagesDeliveredAsTwoZeroOneAllOpenFromTheStoreOfSkippedKeys)
{
    const std::vector<ChatRatchetEnvelope> sent = send(alice, 3);
    const QByteArray untouched = writeJson(bob.toJson());
    ChatDoubleRatchetState at = bob;
    EXPECT_EQ(receive(at, sent[2]), "m2");
    EXPECT_EQ(writeJson(bob.toJson()), untouched) << "decrypting changed the state it was given";
    ASSERT_EQ(at.skippedMessageKeys().size(), 2);
    EXPECT_EQ(at.skippedMessageKeys().entries()[0].first, ChatDoubleRatchetState::skippedKeyId(sent[0].header.dh, 0));
    EXPECT_EQ(at.receivingMessageNumber(), 3);
    EXPECT_EQ(receive(at, sent[0]), "m0");
    EXPECT_EQ(at.skippedMessageKeys().size(), 1);
    EXPECT_EQ(receive(at, sent[1]), "m1");
    EXPECT_EQ(at.skippedMessageKeys().size(), 0);
    EXPECT_EQ(at.receivingMessageNumber(), 3);
}

TEST_F(DoubleRatchetTest, AGapOfAThousandIsAcceptedAndOneMoreIsRefusedLeavingTheStateAsItWas)
{
    const std::vector<ChatRatchetEnvelope> sent = send(alice, 1002);
    ChatDoubleRatchetState at = bob;
    EXPECT_EQ(refusal(at, sent[1001]), QStringLiteral("FormatException: too many skipped ratchet messages"));
    EXPECT_EQ(receive(at, sent[1000]), "m1000");
    EXPECT_EQ(at.skippedMessageKeys().size(), 1000);
}

TEST_F(DoubleRatchetTest, TheStoreKeepsTwoThousandKeysEvictingTheOldestAlsoAfterAJsonRoundTrip)
{
    const std::vector<ChatRatchetEnvelope> sent = send(alice, 2006);
    ChatDoubleRatchetState at = bob;
    EXPECT_EQ(receive(at, sent[1000]), "m1000"); // keeps 0..999
    EXPECT_EQ(receive(at, sent[2001]), "m2001"); // keeps 1001..2000 too: 2000 keys
    EXPECT_EQ(at.skippedMessageKeys().size(), 2000);
    EXPECT_EQ(receive(at, sent[2003]), "m2003"); // 2002 joins, 0 goes
    EXPECT_EQ(at.skippedMessageKeys().size(), 2000);
    EXPECT_EQ(at.skippedMessageKeys().entries().front().first,
              ChatDoubleRatchetState::skippedKeyId(sent[0].header.dh, 1));
    EXPECT_EQ(refusal(at, sent[0]), kRatchetAuthFailure);

    // Stored and read back, the oldest key is still the first to go.
    ChatDoubleRatchetState stored = ChatDoubleRatchetState::fromJson(at.toJson());
    EXPECT_EQ(writeJson(stored.toJson()), writeJson(at.toJson()));
    EXPECT_EQ(receive(stored, sent[2005]), "m2005"); // 2004 joins, 1 goes
    EXPECT_EQ(refusal(stored, sent[1]), kRatchetAuthFailure);
    EXPECT_EQ(receive(stored, sent[2]), "m2");
    EXPECT_EQ(receive(stored, sent[2004]), "m2004");
}

TEST_F(DoubleRatchetTest, TamperedMessagesFailAuthenticationAndChangeNothing)
{
    const std::vector<ChatRatchetEnvelope> sent = send(alice, 3);
    ChatDoubleRatchetState at = bob;
    EXPECT_EQ(receive(at, sent[0]), "m0");
    EXPECT_EQ(refusal(at, sent[0]), kRatchetAuthFailure) << "a duplicate";

    ChatRatchetEnvelope previousLength = sent[1];
    previousLength.header.pn += 1;
    ChatRatchetEnvelope number = sent[2];
    number.header.n = 1; // the key of message 1 is the one derived next
    QByteArray flipped = kRatchetAad;
    flipped[5] = char(flipped[5] ^ 0x01);
    EXPECT_EQ(refusal(at, previousLength), kRatchetAuthFailure) << "pn altered";
    EXPECT_EQ(refusal(at, number), kRatchetAuthFailure) << "n altered";
    EXPECT_EQ(refusal(at, sent[1], flipped), kRatchetAuthFailure) << "one bit of the associated data";
    EXPECT_EQ(receive(at, sent[1]), "m1");
    EXPECT_EQ(receive(at, sent[2]), "m2");
}

TEST_F(DoubleRatchetTest, ASessionThatCannotActYetSaysWhichChainIsMissing)
{
    EXPECT_EQ(thrownText([&] { static_cast<void>(ratchet.encrypt(kRatchetAad, "first", bob)); }),
              QStringLiteral("Bad state: ratchet sending chain is not initialized"));
    ChatRatchetEnvelope first = send(alice, 1)[0];
    first.header.pn = 1;
    EXPECT_EQ(refusal(bob, first), QStringLiteral("Bad state: ratchet receiving chain is not initialized"));
    // A key of small order would give an all-zero agreement.
    ChatRatchetEnvelope smallOrder = send(alice, 1)[0];
    smallOrder.header.dh = QByteArray::fromHex("e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800");
    EXPECT_EQ(refusal(bob, smallOrder), QStringLiteral("FormatException: invalid X25519 public key"));
    EXPECT_EQ(thrownText([&] {
                  static_cast<void>(ratchet.initializeInitiator(QStringLiteral("a"), QStringLiteral("b"), smallOrder.header.dh,
                                                                QStringLiteral("s"), secret));
              }),
              QStringLiteral("FormatException: invalid X25519 public key"));
    ChatRatchetEnvelope otherSession = send(alice, 1)[0];
    otherSession.sessionId = QStringLiteral("session-2");
    EXPECT_EQ(refusal(bob, otherSession), QStringLiteral("FormatException: ratchet session mismatch"));
}

TEST_F(DoubleRatchetTest, IdentifiersHoldOneToOneHundredSixtyUnitsAfterTrimming)
{
    const QString ok = QStringLiteral("d");
    const struct {
        QString session, local, remote, expected;
    } cases[] = {
        {QString(160, u'я'), QString(160, u's'), QStringLiteral("  ") + QString(160, u'r') + QStringLiteral(" "),
         QStringLiteral("none")},
        {QString(161, u's'), ok, ok, QStringLiteral("FormatException: invalid session id")},
        {QStringLiteral("   "), ok, ok, QStringLiteral("FormatException: invalid session id")},
        {ok, QString(161, u'l'), ok, QStringLiteral("FormatException: invalid local device id")},
        {ok, ok, QStringLiteral(" \t "), QStringLiteral("FormatException: invalid remote device id")},
        {ok, QString(), QString(), QStringLiteral("FormatException: invalid local device id")},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(thrownText([&] {
                      static_cast<void>(
                          ratchet.initializeInitiator(row.local, row.remote, bobPreKey.publicKey(), row.session, secret));
                  }),
                  row.expected)
            << row.session.size() << " " << row.local.size() << " " << row.remote.size();
        EXPECT_EQ(thrownText([&] {
                      static_cast<void>(
                          ratchet.initializeResponder(row.local, bobPreKey, row.remote, row.session, secret));
                  }),
                  row.expected);
    }
    const ChatDoubleRatchetState trimmed = ratchet.initializeResponder(
        QStringLiteral(" bob "), bobPreKey, QStringLiteral("alice\n"), QStringLiteral(" s "), secret);
    EXPECT_EQ(trimmed.localDeviceId(), QStringLiteral("bob"));
    EXPECT_EQ(trimmed.remoteDeviceId(), QStringLiteral("alice"));
    EXPECT_EQ(trimmed.sessionId(), QStringLiteral("s"));
}

TEST_F(DoubleRatchetTest, InitialisationRefusesBadSecretsAndKeys)
{
    const SecureBytes shortSecret = SecureBytes::random(random, 31);
    const QString id = QStringLiteral("d");
    EXPECT_EQ(thrownText([&] {
                  static_cast<void>(ratchet.initializeInitiator(id, id, bobPreKey.publicKey(), id, shortSecret));
              }),
              QStringLiteral("FormatException: invalid shared secret"));
    for (const QByteArray& key : {QByteArray(32, '\0'), QByteArray(31, '\x09')}) {
        EXPECT_EQ(thrownText([&] { static_cast<void>(ratchet.initializeInitiator(id, id, key, id, secret)); }),
                  QStringLiteral("FormatException: invalid X25519 public key"));
    }
    X25519KeyPair destroyed = bobPreKey.copy();
    destroyed.destroy();
    EXPECT_EQ(thrownText([&] { static_cast<void>(ratchet.initializeResponder(id, destroyed, id, id, secret)); }),
              QStringLiteral("FormatException: invalid X25519 private key"));
}

TEST_F(DoubleRatchetTest, TheStoredFormReadsBackAndAbsentOrNullRemoteKeysReadAsNone)
{
    clock.advance(1000); // microseconds since the last use are kept
    ChatDoubleRatchetState at = bob;
    EXPECT_EQ(receive(at, send(alice, 1)[0]), "m0");
    const JsonObject json = at.toJson();
    EXPECT_EQ(json.value(u"last_used_at").toString(), QStringLiteral("2024-06-01T12:00:00.124456Z"));
    EXPECT_EQ(json.value(u"created_at").toString(), QStringLiteral("2024-06-01T12:00:00.123456Z"));
    EXPECT_EQ(writeJson(ChatDoubleRatchetState::fromJson(json).toJson()), writeJson(json));
    EXPECT_FALSE(bob.toJson().contains(u"remote_ratchet_public_key")) << "never written as null";

    JsonObject absent = alice.toJson();
    ASSERT_TRUE(absent.contains(u"remote_ratchet_public_key"));
    absent.remove(u"remote_ratchet_public_key");
    JsonObject null = alice.toJson();
    null.insert(QStringLiteral("remote_ratchet_public_key"), JsonValue());
    for (const JsonObject& variant : {absent, null}) {
        const ChatDoubleRatchetState read = ChatDoubleRatchetState::fromJson(variant);
        EXPECT_FALSE(read.remoteRatchetPublicKey().has_value());
        EXPECT_FALSE(read.toJson().contains(u"remote_ratchet_public_key"));
    }
}

TEST_F(DoubleRatchetTest, CopyWithChangesOnlyWhatItIsGivenAndCannotClear)
{
    const ChatDoubleRatchetState same = alice.copyWith({});
    EXPECT_EQ(writeJson(same.toJson()), writeJson(alice.toJson()));
    const ChatDoubleRatchetState changed =
        alice.copyWith({.sendingMessageNumber = 5, .lastUsedAt = Instant::fromMicros(1717243300000000)});
    EXPECT_EQ(changed.sendingMessageNumber(), 5);
    EXPECT_EQ(changed.lastUsedAt(), Instant::fromMicros(1717243300000000));
    EXPECT_EQ(changed.createdAt(), alice.createdAt());
    EXPECT_EQ(changed.sessionId(), alice.sessionId());
    EXPECT_TRUE(changed.remoteRatchetPublicKey().has_value());
    EXPECT_TRUE(changed.hasSendingChain());
    EXPECT_EQ(changed.rootKey().view(), alice.rootKey().view());
    EXPECT_NE(changed.rootKey().data(), alice.rootKey().data()) << "each state owns its key bytes";
}

TEST_F(DoubleRatchetTest, AStateWithMoreThanTwoThousandSkippedKeysIsInvalid)
{
    const QByteArray key(32, '\x07');
    for (const int count : {2000, 2001}) {
        JsonObject json = bob.toJson();
        JsonObject skipped;
        for (int i = 0; i < count; ++i) {
            skipped.insert(QStringLiteral("k:%1").arg(i), b64(key));
        }
        json.insert(QStringLiteral("skipped_message_keys"), std::move(skipped));
        const ChatDoubleRatchetState read = ChatDoubleRatchetState::fromJson(json);
        EXPECT_EQ(thrownText([&] { ChatDoubleRatchet::validateState(read); }),
                  count == 2000 ? QStringLiteral("none") : QStringLiteral("FormatException: invalid double ratchet state"));
    }
}

TEST(DoubleRatchetStateJson, DamagedStoredFormsSayWhatIsWrong)
{
    SeededRandom random(3);
    FakeClock clock(Instant::fromMicros(1717243200000000));
    const ChatDoubleRatchet ratchet(random, clock);
    const X25519KeyPair pair = X25519KeyPair::generate(random);
    const SecureBytes secret = SecureBytes::random(random, 32);
    const JsonObject sound = ratchet
                                 .initializeInitiator(QStringLiteral("a"), QStringLiteral("b"), pair.publicKey(),
                                                      QStringLiteral("s"), secret)
                                 .toJson();
    EXPECT_EQ(sound.value(u"created_at").toString(), QStringLiteral("2024-06-01T12:00:00.000Z"));
    const struct {
        const char* key;
        JsonValue value;
        const char* expected;
        bool atUse; // found only by the check before use
    } cases[] = {
        {"version", JsonValue(QStringLiteral("4")), "FormatException: unsupported double ratchet state", false},
        {"skipped_message_keys", JsonValue(JsonArray()), "FormatException: invalid skipped message keys", false},
        {"root_key", JsonValue(b64(QByteArray(32, '\x01')) + QStringLiteral("=")), "FormatException: invalid base64url", false},
        {"sending_message_number", JsonValue(-1), "FormatException: invalid ratchet counter", false},
        {"receiving_message_number", JsonValue(QStringLiteral("12")), "none", false},
        {"remote_ratchet_public_key", JsonValue(b64(QByteArray(32, '\0'))), "FormatException: invalid X25519 public key", false},
        {"created_at", JsonValue(QStringLiteral("yesterday")), "FormatException: Invalid date format", false},
        {"root_key", JsonValue(b64(QByteArray(31, '\x01'))), "FormatException: invalid double ratchet state", true},
        {"local_ratchet_public_key", JsonValue(b64(QByteArray(32, '\x01'))), "FormatException: invalid X25519 private key", true},
        {"sending_chain_key", JsonValue(b64(QByteArray(16, '\x01'))), "FormatException: invalid sending chain key", true},
        {"skipped_message_keys", JsonValue(JsonObject{{QStringLiteral("x:0"), b64(QByteArray(8, '\x01'))}}),
         "FormatException: invalid skipped ratchet key", true},
    };
    for (const auto& row : cases) {
        JsonObject damaged = sound;
        damaged.insert(QString::fromLatin1(row.key), row.value);
        const QString text = thrownText([&] {
            const ChatDoubleRatchetState state = ChatDoubleRatchetState::fromJson(damaged);
            if (row.atUse) {
                static_cast<void>(ratchet.encrypt("aad", "text", state));
            }
        });
        EXPECT_EQ(text, QString::fromLatin1(row.expected)) << row.key;
    }
}

} // namespace
} // namespace vesk
