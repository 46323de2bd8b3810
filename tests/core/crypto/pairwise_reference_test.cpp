// Pairwise sessions against the Python reference, in both roles, with and
// without a one-time pre-key: both sides derive the same secret from 128 or
// 96 bytes of agreements, then twenty messages go each way in turns of
// four, so every turn crosses a DH step (one turn arrives in reverse). What
// was exchanged is written to the build's artifacts/crypto/ratchet.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_x3dh.h"
#include "core/crypto/primitives/hmac_sha256.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "tests/core/crypto/crypto_test_support.h"
#include "tests/core/crypto/pairwise_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk {
namespace {

constexpr qint64 kReferencePeerOurs = 9000000001;
constexpr qint64 kReferencePeerTheirs = 77;
constexpr int kTurns = 5;
constexpr int kPerTurn = 4;
const QByteArray kSessionAad = QByteArrayLiteral("direct message binding");

QString secretHex(const SecureBytes& bytes)
{
    return QString::fromLatin1(bytes.view().toByteArray().toHex());
}

JsonArray envelopesJson(const std::vector<ChatRatchetEnvelope>& envelopes)
{
    JsonArray list;
    for (const ChatRatchetEnvelope& envelope : envelopes) {
        list.append(envelope.toJson());
    }
    return list;
}

class PairwiseWithReference : public ::testing::TestWithParam<bool> {
protected:
    PairwiseWithReference()
        : random(GetParam() ? 0x0111 : 0x0222), clock(Instant::fromMicros(1717243200123456)), x3dh(random, clock),
          ratchet(random, clock), ourAccount(Ed25519KeyPair::generate(random)),
          ours(ChatDeviceKeyMaterial::generate(ourAccount, random, clock))
    {
        clock.advance(60LL * 1000000);
    }

    JsonObject theirKeySet()
    {
        return test::askCryptoReference(JsonObject{
                                            {QStringLiteral("op"), QStringLiteral("generate_key_set")},
                                            {QStringLiteral("account_seed_hex"), QString::fromLatin1(random.bytes(32).toHex())},
                                            {QStringLiteral("now_micros"), clock.now().micros() - 1000000},
                                            {QStringLiteral("seed"), QStringLiteral("pairwise %1").arg(GetParam())},
                                        })
            .value(u"key_set")
            .toObject();
    }

    // The reference's turn: it opens what we sent, then writes `count`.
    JsonObject theirTurn(JsonObject& state, const std::vector<ChatRatchetEnvelope>& incoming, int count)
    {
        JsonArray outgoing;
        for (int i = 0; i < count; ++i) {
            outgoing.append(QString::fromLatin1(QByteArray("theirs " + QByteArray::number(theirNext++)).toBase64()));
        }
        JsonObject answer = test::askCryptoReference(JsonObject{
            {QStringLiteral("op"), QStringLiteral("ratchet_turn")},
            {QStringLiteral("state"), state},
            {QStringLiteral("aad_b64"), b64(kSessionAad)},
            {QStringLiteral("incoming"), envelopesJson(incoming)},
            {QStringLiteral("outgoing"), outgoing},
            {QStringLiteral("now_micros"), clock.now().micros()},
        });
        state = answer.value(u"state").toObject();
        const JsonArray opened = answer.value(u"plaintexts").toArray();
        EXPECT_EQ(opened.size(), qsizetype(incoming.size()));
        for (qsizetype i = 0; i < opened.size(); ++i) {
            EXPECT_EQ(QByteArray::fromBase64(opened.at(i).toString().toLatin1()), "ours " + QByteArray::number(theyOpened++));
        }
        return answer;
    }

    // Opens the reference's envelopes, in reverse when told.
    void openTheirs(ChatDoubleRatchetState& state, const JsonArray& theirs, bool reversed)
    {
        std::vector<qsizetype> order(size_t(theirs.size()));
        for (qsizetype i = 0; i < theirs.size(); ++i) {
            order[size_t(i)] = i;
        }
        if (reversed) {
            std::reverse(order.begin(), order.end());
        }
        for (const qsizetype i : order) {
            ChatRatchetDecryptResult opened =
                ratchet.decrypt(kSessionAad, ChatRatchetEnvelope::fromJson(theirs.at(i).toObject()), state);
            EXPECT_EQ(opened.plaintext.view().toByteArray(), "theirs " + QByteArray::number(received + i));
            state = std::move(opened.state);
        }
        received += int(theirs.size());
    }

    // Our turn: open theirs (in reverse on the second turn), write four.
    std::vector<ChatRatchetEnvelope> ourTurn(ChatDoubleRatchetState& state, const JsonArray& theirs, int turn)
    {
        openTheirs(state, theirs, turn == 2);
        std::vector<ChatRatchetEnvelope> sent;
        for (int i = 0; i < kPerTurn; ++i) {
            ChatRatchetEncryptResult result =
                ratchet.encrypt(kSessionAad, "ours " + QByteArray::number(ourNext++), state);
            state = std::move(result.state);
            sent.push_back(std::move(result.envelope));
        }
        transcript.append(JsonObject{{QStringLiteral("turn"), turn},
                                     {QStringLiteral("ours"), envelopesJson(sent)},
                                     {QStringLiteral("theirs"), theirs}});
        return sent;
    }

    // Their stored form of a state is ours, byte for byte.
    static void expectSameStoredForm(const JsonObject& theirState)
    {
        EXPECT_EQ(writeJson(ChatDoubleRatchetState::fromJson(theirState).toJson()), writeJson(theirState));
    }

    SeededRandom random;
    FakeClock clock;
    ChatX3dh x3dh;
    ChatDoubleRatchet ratchet;
    Ed25519KeyPair ourAccount;
    ChatDeviceKeyMaterial ours;
    JsonArray transcript;
    int ourNext = 0;
    int theirNext = 0;
    int theyOpened = 0;
    int received = 0; // by us
};

TEST_P(PairwiseWithReference, TheReferenceInitiatesAndWeRespond)
{
    const bool oneTime = GetParam();
    const JsonObject ourDevice = test::signedDeviceJson(ours, kReferencePeerOurs, oneTime ? std::optional<qint64>(10) : std::nullopt);
    const JsonObject opened = test::askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("x3dh_initiate")},
        {QStringLiteral("key_set"), theirKeySet()},
        {QStringLiteral("user_id"), kReferencePeerTheirs},
        {QStringLiteral("peer_account_key"), b64(ourAccount.publicKey())},
        {QStringLiteral("peer_device"), ourDevice},
        {QStringLiteral("peer_user_id"), kReferencePeerOurs},
        {QStringLiteral("now_micros"), clock.now().micros()},
        {QStringLiteral("seed"), QStringLiteral("initiator %1").arg(oneTime)},
    });
    EXPECT_EQ(opened.value(u"input_size").toInt(), oneTime ? 128 : 96);
    ChatX3dhAcceptance acceptance =
        x3dh.accept(ChatX3dhInitialMessage::fromJson(opened.value(u"initial").toObject()), ours, kReferencePeerOurs);
    // A responder's first root key is the secret itself.
    EXPECT_EQ(secretHex(acceptance.state.rootKey()), opened.value(u"secret_hex").toString());
    EXPECT_EQ(acceptance.material.oneTimePreKeys().size(), oneTime ? 49u : 50u);

    JsonObject theirState = opened.value(u"state").toObject();
    expectSameStoredForm(theirState);
    ChatDoubleRatchetState ourState = std::move(acceptance.state);
    std::vector<ChatRatchetEnvelope> ourLast;
    for (int turn = 1; turn <= kTurns; ++turn) {
        const JsonObject answer = theirTurn(theirState, ourLast, kPerTurn);
        ourLast = ourTurn(ourState, answer.value(u"envelopes").toArray(), turn);
    }
    static_cast<void>(theirTurn(theirState, ourLast, 0));
    expectSameStoredForm(theirState);
    EXPECT_EQ(received, kTurns * kPerTurn);
    EXPECT_EQ(theyOpened, kTurns * kPerTurn);
    EXPECT_EQ(ourState.sendingMessageNumber(), kPerTurn);

    test::writeCryptoArtifact(
        QStringLiteral("ratchet/reference_initiates_%1.json").arg(oneTime ? QStringLiteral("one_time") : QStringLiteral("no_one_time")),
        writeJson(JsonObject{{QStringLiteral("our_device"), ourDevice},
                             {QStringLiteral("initial"), opened.value(u"initial")},
                             {QStringLiteral("secret_hex"), opened.value(u"secret_hex")},
                             {QStringLiteral("input_size"), opened.value(u"input_size")},
                             {QStringLiteral("turns"), transcript}}));
}

TEST_P(PairwiseWithReference, WeInitiateAndTheReferenceResponds)
{
    const bool oneTime = GetParam();
    JsonObject keySet = theirKeySet();
    JsonObject theirDevice = parseJson(test::askCryptoReference(JsonObject{
                                                                    {QStringLiteral("op"), QStringLiteral("public_bundle")},
                                                                    {QStringLiteral("key_set"), keySet},
                                                                    {QStringLiteral("user_id"), kReferencePeerTheirs},
                                                                })
                                           .value(u"bundle_text")
                                           .toString()
                                           .toUtf8())
                                 .toObject();
    if (oneTime) {
        const JsonObject pair = keySet.value(u"one_time_prekeys").toObject().value(u"10").toObject();
        theirDevice.insert(QStringLiteral("one_time_prekey"),
                           JsonObject{{QStringLiteral("key_id"), 10}, {QStringLiteral("public_key"), pair.value(u"public_key")}});
    }
    ChatX3dhInitiation initiation = x3dh.initiate(ours, kReferencePeerOurs, theirDevice.value(u"account_identity_public_key").toString(),
                                                  theirDevice, kReferencePeerTheirs);
    const JsonObject accepted = test::askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("x3dh_accept")},
        {QStringLiteral("initial"), initiation.initial.toJson()},
        {QStringLiteral("key_set"), keySet},
        {QStringLiteral("user_id"), kReferencePeerTheirs},
        {QStringLiteral("now_micros"), clock.now().micros()},
    });
    EXPECT_EQ(accepted.value(u"input_size").toInt(), oneTime ? 128 : 96);
    EXPECT_EQ(accepted.value(u"sender_device_id").toString(), ours.deviceId());
    EXPECT_EQ(accepted.value(u"key_set").toObject().value(u"one_time_prekeys").toObject().contains(u"10"), !oneTime);

    // Our first root key is the root step over their secret and their
    // signed pre-key's agreement with our ratchet key.
    const QByteArray secret = QByteArray::fromHex(accepted.value(u"secret_hex").toString().toLatin1());
    const X25519KeyPair theirPreKey = X25519KeyPair::fromPrivateKey(
        b64decodeStrict(keySet.value(u"signed_prekey").toObject().value(u"private_key").toString()));
    const SecureBytes expectedRoot = hkdfSha256(theirPreKey.agree(initiation.state.localRatchetPublicKey()).view(),
                                                QByteArrayView(secret), "Vesk Double Ratchet root v1", 64);
    EXPECT_EQ(initiation.state.rootKey().view(), expectedRoot.view().first(32));

    JsonObject theirState = accepted.value(u"state").toObject();
    expectSameStoredForm(theirState);
    ChatDoubleRatchetState ourState = std::move(initiation.state);
    JsonArray theirLast;
    for (int turn = 1; turn <= kTurns; ++turn) {
        const std::vector<ChatRatchetEnvelope> sent = ourTurn(ourState, theirLast, turn);
        theirLast = theirTurn(theirState, sent, kPerTurn).value(u"envelopes").toArray();
    }
    openTheirs(ourState, theirLast, false);
    expectSameStoredForm(theirState);
    EXPECT_EQ(received, kTurns * kPerTurn);
    EXPECT_EQ(theyOpened, kTurns * kPerTurn);

    test::writeCryptoArtifact(
        QStringLiteral("ratchet/we_initiate_%1.json").arg(oneTime ? QStringLiteral("one_time") : QStringLiteral("no_one_time")),
        writeJson(JsonObject{{QStringLiteral("their_device"), theirDevice},
                             {QStringLiteral("initial"), initiation.initial.toJson()},
                             {QStringLiteral("secret_hex"), accepted.value(u"secret_hex")},
                             {QStringLiteral("input_size"), accepted.value(u"input_size")},
                             {QStringLiteral("turns"), transcript}}));
}

INSTANTIATE_TEST_SUITE_P(OneTimePreKey, PairwiseWithReference, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithOneTime" : "WithoutOneTime"; });

} // namespace
} // namespace vesk
