// The group sender-key chains on their own: rotation by roster, count and
// age on the fake clock, the header and distribution rules, the ciphertext
// limits and the stored form of a chain.
#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_group_sender_key.h"
#include "core/crypto/primitives/hmac_sha256.h"
#include "core/json/json_parser.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "tests/core/crypto/e2ee_test_support.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::failureText;

const QString kRoster = QStringLiteral("rosterHashAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
const QString kOtherRoster = QStringLiteral("rosterHashBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
constexpr qint64 kHour = 3'600'000'000LL;

class GroupSenderKeyTest : public ::testing::Test {
protected:
    SeededRandom random{0x6E0};
    FakeClock clock{Instant::fromMicros(1717243200123456)};
    ChatGroupSenderKey engine{random, clock};

    ChatGroupSenderKeyState chain() { return engine.generate(QStringLiteral("g-1"), kRoster, QStringLiteral("dev-1")); }
    ChatGroupSenderEncryption encrypt(const ChatGroupSenderKeyState& state, const QString& type = QStringLiteral("text"),
                                      const QByteArray& plain = QByteArrayLiteral("привет"))
    {
        return engine.encrypt(QStringLiteral("cm-1"), type, plain, 41, state);
    }
};

TEST_F(GroupSenderKeyTest, TheMessageKeyIsTheHmacOfItsIteration)
{
    const SecureBytes key(QByteArray(32, '\x07'));
    for (const qint64 iteration : {0, 7, 10}) {
        const QByteArray message = "vesk-group-sender-key-v1|message|" + QByteArray::number(iteration);
        EXPECT_EQ(ChatGroupSenderKey::derive(key, QLatin1StringView("message"), iteration).view(),
                  hmacSha256(key.view(), message).view())
            << iteration;
    }
    EXPECT_NE(ChatGroupSenderKey::derive(key, QLatin1StringView("chain"), 0).view(),
              ChatGroupSenderKey::derive(key, QLatin1StringView("message"), 0).view());
}

TEST_F(GroupSenderKeyTest, AChainEncryptsAndTheDeliveredKeyDecrypts)
{
    const ChatGroupSenderKeyState first = chain();
    EXPECT_EQ(first.keyId().size(), 24);
    EXPECT_EQ(first.iteration(), 0);
    const QString before = QString::fromUtf8(canonicalJsonUtf8(JsonValue(first.toJson())));
    ChatGroupSenderEncryption one = encrypt(first, QStringLiteral("  Text "));
    EXPECT_EQ(QString::fromUtf8(canonicalJsonUtf8(JsonValue(first.toJson()))), before) << "the given state stays";
    EXPECT_EQ(one.header.value(u"message_type").toString(), QStringLiteral("text"));
    EXPECT_EQ(one.header.value(u"iteration").toInt(), 0);
    EXPECT_EQ(one.nextState.iteration(), 1);
    EXPECT_EQ(one.nextState.keyId(), first.keyId());
    EXPECT_EQ(one.distributionChainKey.view(), first.chainKey().view());
    EXPECT_EQ(ChatGroupSenderKey::decrypt(one.ciphertext, one.distributionChainKey, one.header, one.iv).view(),
              QByteArray("привет"));

    ChatGroupSenderEncryption two = encrypt(one.nextState);
    EXPECT_EQ(two.header.value(u"iteration").toInt(), 1);
    EXPECT_EQ(failureText([&] {
                  static_cast<void>(ChatGroupSenderKey::decrypt(two.ciphertext, one.distributionChainKey,
                                                                two.header, two.iv));
              }),
              QStringLiteral("ChatGroupSenderKeyException: group_message_authentication_failed"));
    one.destroyDistribution();
    EXPECT_TRUE(one.distributionChainKey.isEmpty());
}

TEST_F(GroupSenderKeyTest, TheClientMessageIdKeepsItsSpaces)
{
    ChatGroupSenderEncryption sent = engine.encrypt(QStringLiteral(" cm 2 "), QStringLiteral("album"), "x", 41, chain());
    EXPECT_EQ(sent.header.value(u"client_message_id").toString(), QStringLiteral(" cm 2 "));
}

struct RotationCase {
    const char* name;
    qint64 iteration;
    qint64 ageMicros;
    bool otherRoster;
    bool rotates;
};

TEST_F(GroupSenderKeyTest, RotationByRosterCountAndAge)
{
    const RotationCase cases[] = {
        {"fresh", 0, 0, false, false},
        {"iteration 99", 99, 0, false, false},
        {"iteration 100", 100, 0, false, true},
        {"23 h 59 min", 0, 24 * kHour - 60'000'000LL, false, false},
        {"exactly 24 h", 0, 24 * kHour, false, true},
        {"created in the future", 0, -kHour, false, false},
        {"another roster at iteration 0", 0, 0, true, true},
    };
    for (const RotationCase& c : cases) {
        const Instant start = clock.now();
        const ChatGroupSenderKeyState state = chain().copyWith(SecureBytes(QByteArray(32, '\x01')), c.iteration);
        clock.setNow(Instant::fromMicros(start.micros() + c.ageMicros));
        EXPECT_EQ(engine.mustRotate(state, c.otherRoster ? kOtherRoster : kRoster), c.rotates) << c.name;
        clock.setNow(start);
    }
}

TEST_F(GroupSenderKeyTest, TheStoredFormReadsBackAndAStateWithoutADateRotates)
{
    clock.setNow(Instant::fromMicros(1717243200123000));
    const ChatGroupSenderKeyState state = chain();
    const JsonObject json = state.toJson();
    EXPECT_EQ(json.value(u"created_at").toString(), QStringLiteral("2024-06-01T12:00:00.123Z"));
    const ChatGroupSenderKeyState back = ChatGroupSenderKeyState::fromJson(json);
    EXPECT_EQ(back.toJson(), json);
    EXPECT_FALSE(engine.mustRotate(back, kRoster));

    JsonObject undated = json;
    undated.remove(u"created_at");
    const ChatGroupSenderKeyState old = ChatGroupSenderKeyState::fromJson(undated);
    EXPECT_EQ(old.createdAt().micros(), 0);
    EXPECT_TRUE(engine.mustRotate(old, kRoster));

    clock.setNow(Instant::fromMicros(1717243200123456));
    EXPECT_EQ(chain().toJson().value(u"created_at").toString(), QStringLiteral("2024-06-01T12:00:00.123456Z"));
}

TEST_F(GroupSenderKeyTest, StoredStatesThatCannotEncryptAreRefused)
{
    const JsonObject good = chain().toJson();
    struct Case {
        const char* key;
        JsonValue value;
        const char* code;
    };
    const Case cases[] = {
        {"group_id", JsonValue(QStringLiteral("  ")), "invalid_group_sender_state"},
        {"roster_hash", JsonValue(QStringLiteral("short")), "invalid_group_sender_state"},
        {"sender_device_id", JsonValue(), "invalid_group_sender_state"},
        {"key_id", JsonValue(QStringLiteral(" ")), "invalid_group_sender_state"},
        {"chain_key", JsonValue(b64(QByteArray(31, '\x01'))), "invalid_group_message"},
        {"iteration", JsonValue(-1), "invalid_group_message"},
        {"iteration", JsonValue(2.0), "invalid_group_message"},
    };
    for (const Case& c : cases) {
        JsonObject json = good;
        json.insert(QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(failureText([&] { static_cast<void>(ChatGroupSenderKeyState::fromJson(json)); }),
                  QStringLiteral("ChatGroupSenderKeyException: ") + QString::fromLatin1(c.code))
            << c.key;
    }
    // Standard base64 with padding reads too.
    JsonObject padded = good;
    padded.insert(QStringLiteral("chain_key"), QString::fromLatin1(chain().chainKey().view().toByteArray().toBase64()));
    EXPECT_EQ(ChatGroupSenderKeyState::fromJson(padded).chainKey().size(), 32);
}

TEST_F(GroupSenderKeyTest, HeaderRules)
{
    const JsonObject good = encrypt(chain()).header;
    struct Case {
        const char* key;
        std::optional<JsonValue> value; // none removes the key
        bool valid;
    };
    const Case cases[] = {
        {"iteration", JsonValue(QStringLiteral("3")), true},
        {"iteration", JsonValue(3.0), false},
        {"iteration", JsonValue(-1), false},
        {"iteration", JsonValue(0), true},
        {"version", JsonValue(5.0), true},
        {"version", JsonValue(4), false},
        {"scheme", JsonValue(QStringLiteral("x25519-double-ratchet-aes-gcm-v4")), false},
        {"context", JsonValue(QStringLiteral("vesk-group-message-v4")), false},
        {"roster_hash", JsonValue(QString(19, u'a')), false},
        {"roster_hash", JsonValue(QString(20, u'a')), true},
        {"roster_hash", JsonValue(QString(128, u'a')), true},
        {"roster_hash", JsonValue(QString(129, u'a')), false},
        {"roster_hash", JsonValue(QString(30, u'a') + u'+'), false},
        {"roster_hash", JsonValue(QString(30, u'a') + u'='), false},
        {"sender_user_id", JsonValue(0), false},
        {"sender_user_id", JsonValue(QStringLiteral("41")), true},
        {"group_id", std::nullopt, false},
        {"sender_key_id", JsonValue(QStringLiteral(" ")), false},
        {"message_type", JsonValue(QStringLiteral("")), false},
        {"client_message_id", std::nullopt, false},
    };
    const SecureBytes key(QByteArray(32, '\x02'));
    for (const Case& c : cases) {
        JsonObject header = good;
        if (c.value) {
            header.insert(QString::fromLatin1(c.key), *c.value);
        } else {
            header.remove(QString::fromLatin1(c.key));
        }
        EXPECT_EQ(failureText([&] { ChatGroupSenderKey::validateHeader(header); }),
                  c.valid ? QStringLiteral("no failure")
                          : QStringLiteral("ChatGroupSenderKeyException: invalid_group_message_header"))
            << c.key << " " << canonicalJsonUtf8(header.value(QString::fromLatin1(c.key))).toStdString();
        if (!c.valid) {
            EXPECT_EQ(failureText([&] { static_cast<void>(ChatGroupSenderKey::distributionPayload(key, header)); }),
                      QStringLiteral("ChatGroupSenderKeyException: invalid_group_message_header"));
        }
    }
}

TEST_F(GroupSenderKeyTest, CiphertextsAndNoncesOfTheWrongSizeAreRefusedBeforeDecrypting)
{
    const ChatGroupSenderEncryption sent = encrypt(chain());
    struct Case {
        const char* name;
        QString ciphertext;
        QString nonce;
        const char* code;
    };
    const Case cases[] = {
        {"a tag alone", b64(QByteArray(16, '\x05')), sent.iv, "invalid_group_ciphertext"},
        {"not base64", QStringLiteral("***"), sent.iv, "invalid_group_ciphertext"},
        {"a short nonce", sent.ciphertext, b64(QByteArray(11, '\x05')), "invalid_group_ciphertext"},
        {"another nonce", sent.ciphertext, b64(QByteArray(12, '\x05')), "group_message_authentication_failed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureText([&] {
                      static_cast<void>(
                          ChatGroupSenderKey::decrypt(c.ciphertext, sent.distributionChainKey, sent.header, c.nonce));
                  }),
                  QStringLiteral("ChatGroupSenderKeyException: ") + QString::fromLatin1(c.code))
            << c.name;
    }
    // Padded standard base64 of the same bytes is read the same.
    const QString padded = QString::fromLatin1(b64decodeTolerant(sent.ciphertext).toBase64());
    EXPECT_EQ(ChatGroupSenderKey::decrypt(padded, sent.distributionChainKey, sent.header, sent.iv).view(),
              QByteArray("привет"));
    EXPECT_EQ(failureText([&] {
                  static_cast<void>(ChatGroupSenderKey::decrypt(sent.ciphertext, SecureBytes(QByteArray(32, '\0')),
                                                                sent.header, sent.iv));
              }),
              QStringLiteral("ChatGroupSenderKeyException: invalid_group_chain_key"));
}

TEST_F(GroupSenderKeyTest, DistributionBindings)
{
    const ChatGroupSenderEncryption sent = encrypt(chain());
    const JsonObject good = ChatGroupSenderKey::distributionPayload(sent.distributionChainKey, sent.header);
    EXPECT_EQ(good.size(), 10);
    EXPECT_FALSE(good.contains(u"message_type"));
    EXPECT_EQ(ChatGroupSenderKey::validateDistribution(good, sent.header).view(), sent.distributionChainKey.view());
    struct Case {
        const char* key;
        JsonValue value;
        const char* code;
    };
    const Case cases[] = {
        {"iteration", JsonValue(4), "group_distribution_binding_mismatch"},
        {"iteration", JsonValue(QStringLiteral("0")), "group_distribution_binding_mismatch"},
        {"version", JsonValue(2), "group_distribution_binding_mismatch"},
        {"context", JsonValue(QStringLiteral("vesk-group-message-v5")), "group_distribution_binding_mismatch"},
        {"client_message_id", JsonValue(QStringLiteral("cm-1 ")), "group_distribution_binding_mismatch"},
        {"sender_user_id", JsonValue(41.0), "no failure"},
        {"chain_key", JsonValue(b64(QByteArray(32, '\0'))), "invalid_group_chain_key"},
        {"chain_key", JsonValue(b64(QByteArray(16, '\x01'))), "invalid_group_chain_key"},
    };
    for (const Case& c : cases) {
        JsonObject distribution = good;
        distribution.insert(QString::fromLatin1(c.key), c.value);
        const QString expected = std::string_view(c.code) == "no failure"
            ? QStringLiteral("no failure")
            : QStringLiteral("ChatGroupSenderKeyException: ") + QString::fromLatin1(c.code);
        EXPECT_EQ(failureText([&] {
                      static_cast<void>(ChatGroupSenderKey::validateDistribution(distribution, sent.header));
                  }),
                  expected)
            << c.key;
    }
    // A distribution at iteration 4 under a header at iteration 5.
    JsonObject header = sent.header;
    header.insert(QStringLiteral("iteration"), 5);
    JsonObject four = good;
    four.insert(QStringLiteral("iteration"), 4);
    EXPECT_EQ(failureText([&] { static_cast<void>(ChatGroupSenderKey::validateDistribution(four, header)); }),
              QStringLiteral("ChatGroupSenderKeyException: group_distribution_binding_mismatch"));
    EXPECT_EQ(failureText([&] {
                  static_cast<void>(ChatGroupSenderKey::distributionPayload(SecureBytes(QByteArray(32, '\0')), header));
              }),
              QStringLiteral("ChatGroupSenderKeyException: invalid_group_chain_key"));
}

TEST_F(GroupSenderKeyTest, NewChainsAndMessagesAreChecked)
{
    EXPECT_EQ(failureText([&] {
                  static_cast<void>(engine.generate(QStringLiteral("g"), QStringLiteral("bad+hash"), QStringLiteral("d")));
              }),
              QStringLiteral("ChatGroupSenderKeyException: invalid_group_sender_state"));
    const ChatGroupSenderKeyState state = chain();
    EXPECT_EQ(failureText([&] { static_cast<void>(engine.encrypt(QStringLiteral(" "), QStringLiteral("text"), "x", 41, state)); }),
              QStringLiteral("ChatGroupSenderKeyException: invalid_group_message"));
    EXPECT_EQ(failureText([&] { static_cast<void>(engine.encrypt(QStringLiteral("c"), QStringLiteral("text"), "x", 0, state)); }),
              QStringLiteral("ChatGroupSenderKeyException: invalid_group_message"));
    EXPECT_EQ(failureText([&] { static_cast<void>(engine.encrypt(QStringLiteral("c"), QStringLiteral(" "), "x", 41, state)); }),
              QStringLiteral("ChatGroupSenderKeyException: invalid_group_message"));
}

} // namespace
} // namespace vesk
