// Canonical JSON and the legacy protocol's byte builders: the rules' own
// cases, then byte equality with the Python reference over a generated table.
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_crypto_protocol.h"
#include "core/crypto/chat_double_ratchet.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "tests/core/crypto/crypto_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vesk {
namespace {

QByteArray canonical(const JsonValue& value)
{
    return canonicalJsonUtf8(value);
}

QString units(std::initializer_list<char16_t> codeUnits)
{
    QString text;
    for (const char16_t unit : codeUnits) {
        text.append(QChar(unit));
    }
    return text;
}

TEST(CanonicalJson, WritesTheRulesOwnCases)
{
    const struct {
        const char* name;
        JsonValue value;
        QByteArray expected;
    } cases[] = {
        {"keys by UTF-16 unit", JsonObject{{QStringLiteral("a_b"), 1}, {QStringLiteral("a"), 2}, {QStringLiteral("_a"), 3}, {QStringLiteral("B"), 4}},
         R"({"B":4,"_a":3,"a":2,"a_b":1})"},
        {"prefix first, digits before letters", JsonObject{{QStringLiteral("ab"), 1}, {QStringLiteral("a"), 2}, {QStringLiteral("1"), 3}},
         R"({"1":3,"a":2,"ab":1})"},
        {"nested maps in lists sorted", JsonArray{JsonObject{{QStringLiteral("z"), 1}, {QStringLiteral("y"), JsonObject{{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}}}}},
         R"([{"y":{"a":2,"b":1},"z":1}])"},
        {"Cyrillic and emoji as UTF-8", QString::fromUtf8("Привет 😀"), "\"Привет 😀\""},
        {"tab", QStringLiteral("a\tb"), R"("a\tb")"},
        {"short escapes", units({u'"', u'\\', 0x08, 0x0C, 0x0A, 0x0D, u'/'}), R"("\"\\\b\f\n\r/")"},
        {"U+001F", units({0x1F}), R"("\u001f")"},
        {"U+0000", units({0x00}), R"("\u0000")"},
        {"lone high surrogate", units({0xD800}), R"("\ud800")"},
        {"lone low surrogate", units({u'x', 0xDFFF}), R"("x\udfff")"},
        {"pair reversed", units({0xDE00, 0xD83D}), R"("\ude00\ud83d")"},
        {"empty map", JsonObject(), "{}"},
        {"empty list", JsonArray(), "[]"},
        {"byte array", jsonByteList(QByteArray::fromHex("00ff7f10")), "[0,255,127,16]"},
        {"integers", JsonArray{0, -1, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()},
         "[0,-1,9223372036854775807,-9223372036854775808]"},
        {"doubles", JsonArray{1.0, 0.25, 1e21, 1e-7, 0.000001, -0.0, 123456789.125, 5e-324},
         "[1.0,0.25,1e+21,1e-7,0.000001,-0.0,123456789.125,5e-324]"},
        {"literals", JsonArray{true, false, nullptr}, "[true,false,null]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canonical(c.value), c.expected) << c.name;
    }
}

TEST(CanonicalJson, InsertionOrderNeverShowsAndBothNamesGiveOneText)
{
    const JsonObject inner{{QStringLiteral("q"), 1}, {QStringLiteral("p"), JsonArray{JsonObject{{QStringLiteral("k"), 1}, {QStringLiteral("j"), 2}}}}};
    const JsonObject one{{QStringLiteral("b"), inner}, {QStringLiteral("a"), QStringLiteral("x")}};
    const JsonObject innerOther{{QStringLiteral("p"), JsonArray{JsonObject{{QStringLiteral("j"), 2}, {QStringLiteral("k"), 1}}}}, {QStringLiteral("q"), 1}};
    const JsonObject other{{QStringLiteral("a"), QStringLiteral("x")}, {QStringLiteral("b"), innerOther}};
    EXPECT_EQ(ChatCryptoProtocol::canonicalJson(one), ChatCryptoProtocol::canonicalJson(other));
    EXPECT_EQ(ChatCryptoProtocol::canonicalJson(one), ChatDoubleRatchet::canonicalJson(other));
    EXPECT_EQ(ChatCryptoProtocol::canonicalJson(one), QStringLiteral(R"({"a":"x","b":{"p":[{"j":2,"k":1}],"q":1}})"));
}

TEST(CanonicalJson, ANonFiniteDoubleHasNoForm)
{
    for (const double value : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(static_cast<void>(canonical(JsonObject{{QStringLiteral("x"), value}})), ArgumentError);
    }
}

JsonObject legacyBundle()
{
    return JsonObject{
        {QStringLiteral("version"), 3},
        {QStringLiteral("context"), QStringLiteral("direct")},
        {QStringLiteral("conversation_id"), 77},
        {QStringLiteral("client_message_id"), QStringLiteral("m-1")},
        {QStringLiteral("sender_id"), QStringLiteral("5")},
        {QStringLiteral("recipient_ids"), JsonArray{QStringLiteral(" 9 "), 10, QString()}},
        {QStringLiteral("message_type"), QStringLiteral("TEXT")},
        {QStringLiteral("sender_key_fingerprint"), QStringLiteral("aa")},
        {QStringLiteral("recipient_key_fingerprints"), JsonObject{{QStringLiteral("9"), QStringLiteral("bb")}, {QStringLiteral("10"), QStringLiteral("cc")}}},
        {QStringLiteral("wraps"), JsonArray{1, 2}},
        {QStringLiteral("sender_signature"), QStringLiteral("sig")},
    };
}

TEST(ChatCryptoProtocol, AssociatedDataHoldsExactlyTheContextFields)
{
    EXPECT_EQ(ChatCryptoProtocol::aad(legacyBundle()),
              QByteArray(R"({"client_message_id":"m-1","context":"direct","conversation_id":77,"message_type":"TEXT",)"
                         R"("recipient_ids":["10","9"],"recipient_key_fingerprints":{"10":"cc","9":"bb"},)"
                         R"("sender_id":"5","sender_key_fingerprint":"aa"})"));
    const JsonObject sparse{{QStringLiteral("context"), QStringLiteral("group")}, {QStringLiteral("conversation_id"), QStringLiteral("c")},
                            {QStringLiteral("client_message_id"), QStringLiteral("m")}, {QStringLiteral("message_type"), QStringLiteral("text")},
                            {QStringLiteral("recipient_ids"), QStringLiteral("not a list")}};
    EXPECT_EQ(ChatCryptoProtocol::aad(sparse),
              QByteArray(R"({"client_message_id":"m","context":"group","conversation_id":"c","message_type":"text",)"
                         R"("recipient_ids":[],"recipient_key_fingerprints":null,"sender_id":null,"sender_key_fingerprint":null})"));
}

TEST(ChatCryptoProtocol, ChunkAssociatedDataHasAllThirteenKeysAndDiffersOnlyInTheIndex)
{
    const JsonObject binding{{QStringLiteral("context"), QStringLiteral("file")}, {QStringLiteral("conversation_id"), QStringLiteral("c1")},
                             {QStringLiteral("client_message_id"), QStringLiteral("m1")}, {QStringLiteral("message_type"), QStringLiteral("file")},
                             {QStringLiteral("file_format"), QStringLiteral("vesk-chunked-aes-gcm-v1")}, {QStringLiteral("plaintext_size"), 70000},
                             {QStringLiteral("chunk_size"), 65536}, {QStringLiteral("chunk_count"), 2}};
    const QByteArray first = ChatCryptoProtocol::chunkAad(binding, 0);
    EXPECT_EQ(first, QByteArray(R"({"chunk_count":2,"chunk_index":0,"chunk_size":65536,"client_message_id":"m1",)"
                                R"("context":"file","conversation_id":"c1","file_format":"vesk-chunked-aes-gcm-v1",)"
                                R"("message_type":"file","plaintext_size":70000,"recipient_ids":[],)"
                                R"("recipient_key_fingerprints":null,"sender_id":null,"sender_key_fingerprint":null})"));
    QByteArray second = ChatCryptoProtocol::chunkAad(binding, 1);
    second.replace(R"("chunk_index":1)", R"("chunk_index":0)");
    EXPECT_EQ(second, first);
    EXPECT_TRUE(ChatCryptoProtocol::chunkAad(JsonObject(), 3).contains(R"("chunk_size":null,"client_message_id":null)"));
}

TEST(ChatCryptoProtocol, SignaturePayloadLeavesOutTheSignatureAndTheCallersBundleAlone)
{
    const JsonObject bundle = legacyBundle();
    JsonObject unsigned_ = bundle;
    unsigned_.remove(u"sender_signature");
    const QByteArray payload = ChatCryptoProtocol::signaturePayload(bundle, QStringLiteral("Y2lwaGVy"), QStringLiteral("aXY"));
    EXPECT_EQ(payload, ChatCryptoProtocol::signaturePayload(unsigned_, QStringLiteral("Y2lwaGVy"), QStringLiteral("aXY")));
    EXPECT_TRUE(payload.startsWith(R"({"bundle":{"client_message_id":"m-1",)"));
    EXPECT_TRUE(payload.endsWith(R"("wraps":[1,2]},"ciphertext":"Y2lwaGVy","iv":"aXY"})"));
    EXPECT_FALSE(payload.contains("sender_signature"));
    EXPECT_EQ(bundle.value(u"sender_signature").toString(), u"sig");
}

TEST(ChatCryptoProtocol, MatchesExpectedComparesRoutingAsTheReceiverExpects)
{
    const ChatCryptoProtocol::ExpectedRouting base{.clientMessageId = QStringLiteral(" m-1 "), .context = QStringLiteral("direct"),
                                                   .conversationId = QStringLiteral("77"), .messageType = QStringLiteral(" Text "),
                                                   .recipientId = QStringLiteral("9"), .senderId = QStringLiteral("5")};
    EXPECT_TRUE(ChatCryptoProtocol::matchesExpected(legacyBundle(), base));
    const struct {
        const char* name;
        ChatCryptoProtocol::ExpectedRouting expected;
    } mismatches[] = {
        {"context with a trailing space", {.clientMessageId = base.clientMessageId, .context = QStringLiteral("direct "), .conversationId = base.conversationId, .messageType = base.messageType, .recipientId = base.recipientId, .senderId = base.senderId}},
        {"other conversation", {.clientMessageId = base.clientMessageId, .context = base.context, .conversationId = QStringLiteral("78"), .messageType = base.messageType, .recipientId = base.recipientId, .senderId = base.senderId}},
        {"other message", {.clientMessageId = QStringLiteral("m-2"), .context = base.context, .conversationId = base.conversationId, .messageType = base.messageType, .recipientId = base.recipientId, .senderId = base.senderId}},
        {"not a recipient", {.clientMessageId = base.clientMessageId, .context = base.context, .conversationId = base.conversationId, .messageType = base.messageType, .recipientId = QStringLiteral("11"), .senderId = base.senderId}},
        {"other sender", {.clientMessageId = base.clientMessageId, .context = base.context, .conversationId = base.conversationId, .messageType = base.messageType, .recipientId = base.recipientId, .senderId = QStringLiteral("6")}},
        {"other type", {.clientMessageId = base.clientMessageId, .context = base.context, .conversationId = base.conversationId, .messageType = QStringLiteral("file"), .recipientId = base.recipientId, .senderId = base.senderId}},
    };
    for (const auto& m : mismatches) {
        EXPECT_FALSE(ChatCryptoProtocol::matchesExpected(legacyBundle(), m.expected)) << m.name;
    }
    // The bundle's own values are not trimmed; a non-text context never matches.
    JsonObject padded = legacyBundle();
    padded.insert(QStringLiteral("sender_id"), QStringLiteral(" 5"));
    EXPECT_FALSE(ChatCryptoProtocol::matchesExpected(padded, base));
    JsonObject numeric = legacyBundle();
    numeric.insert(QStringLiteral("context"), 1);
    EXPECT_FALSE(ChatCryptoProtocol::matchesExpected(numeric, {.clientMessageId = base.clientMessageId, .context = QStringLiteral("1"), .conversationId = base.conversationId, .messageType = base.messageType, .recipientId = base.recipientId, .senderId = base.senderId}));
    EXPECT_FALSE(ChatCryptoProtocol::matchesExpected(JsonObject(), base));
}

// ---- against the reference ---------------------------------------------------

QString interestingText(RandomSource& random)
{
    static const QString pieces[] = {
        QString::fromUtf8("Привет"), QString::fromUtf8("😀"), QString::fromUtf8("～"), QString::fromUtf8("é"),
        QStringLiteral("plain"), QStringLiteral("\"quoted\""), QStringLiteral("back\\slash"), QStringLiteral("/"),
        units({0x00}), units({0x08}), units({0x09}), units({0x0A}), units({0x0C}), units({0x0D}), units({0x1F}),
        units({0x7F}), units({0xD800}), units({0xDBFF}), units({0xDC00}), units({0xDFFF}), units({0xFEFF}),
        units({0xFFFF}), units({0x2028}), QStringLiteral("_"), QStringLiteral("B"), QStringLiteral("a"), QString(),
    };
    QString text;
    const qint64 count = random.nextInt(4);
    for (qint64 i = 0; i < count; ++i) {
        text += pieces[random.nextInt(std::size(pieces))];
    }
    return text;
}

double interestingDouble(RandomSource& random)
{
    static const double fixed[] = {0.1, 1.0 / 3.0, 1e21, 1e20, 123456789012345680000.0, 1e-6, 1e-7, 2.5e-8,
                                   1.7976931348623157e308, 5e-324, 2.2250738585072014e-308, 100.0, -0.0, 0.5};
    if (random.nextInt(2) == 0) {
        return fixed[random.nextInt(std::size(fixed))];
    }
    for (;;) {
        const quint64 bits = random.nextUint64();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value)) {
            return value;
        }
    }
}

JsonValue generated(RandomSource& random, int depth)
{
    const qint64 kind = random.nextInt(depth >= 4 ? 6 : 9);
    switch (kind) {
    case 0: return JsonValue();
    case 1: return random.nextInt(2) == 1;
    case 2: return qint64(random.nextUint64());
    case 3: return qint64(random.nextInt(2000) - 1000);
    case 4: return interestingDouble(random);
    case 5: return interestingText(random);
    case 6:
    case 7: {
        JsonObject object;
        const qint64 size = random.nextInt(5);
        for (qint64 i = 0; i < size; ++i) {
            object.insert(interestingText(random), generated(random, depth + 1));
        }
        return object;
    }
    default: {
        JsonArray array;
        const qint64 size = random.nextInt(4);
        for (qint64 i = 0; i < size; ++i) {
            array.append(generated(random, depth + 1));
        }
        return array;
    }
    }
}

TEST(CanonicalJson, MatchesTheReferenceByteForByteOverAGeneratedTable)
{
    SeededRandom random(0xCA70);
    std::vector<JsonValue> values;
    // The keys whose UTF-16 order differs from their code-point order.
    values.emplace_back(JsonObject{{QString::fromUtf8("～"), 1}, {QString::fromUtf8("😀"), 2}, {units({0xD800}), 3}});
    values.emplace_back(JsonArray{JsonObject{{QStringLiteral("b"), JsonArray{JsonObject{{QStringLiteral("d"), 1}, {QStringLiteral("c"), 2}}}}}});
    while (values.size() < 400) {
        values.push_back(generated(random, 0));
    }
    const JsonObject answer = test::askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("canonical_json")},
        {QStringLiteral("values"), JsonArray(values)},
    });
    const JsonArray theirs = answer.value(u"utf8_hex").toArray();
    ASSERT_EQ(theirs.size(), qsizetype(values.size()));
    JsonArray exchanged;
    for (qsizetype i = 0; i < theirs.size(); ++i) {
        const QByteArray ours = canonical(values[size_t(i)]);
        EXPECT_EQ(ours.toHex(), theirs[i].toString().toLatin1()) << "value " << i << ": " << writeJson(values[size_t(i)]).constData();
        exchanged.append(JsonObject{{QStringLiteral("value"), values[size_t(i)]}, {QStringLiteral("canonical_hex"), QString::fromLatin1(ours.toHex())}});
    }
    test::writeCryptoArtifact(QStringLiteral("canonical_json/table.json"), writeJson(exchanged));
    EXPECT_EQ(canonical(values[0]), QByteArray::fromHex(theirs[0].toString().toLatin1()));
    EXPECT_EQ(canonical(values[0]), QByteArray("{\"\\ud800\":3,\"\xF0\x9F\x98\x80\":2,\"\xEF\xBD\x9E\":1}"));
}

} // namespace
} // namespace vesk
