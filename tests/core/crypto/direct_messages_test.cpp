// Direct messages between three devices over the fake's claims and key log:
// delivery to every device, retries, the sending checks, and the faults a
// careless sender or receiver would store for good.
#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_remote_device_bundle.h"
#include "core/api/tolvane_api.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "tests/core/crypto/crypto_test_support.h"
#include "tests/core/crypto/direct_messages_fixture.h"

namespace vesk::test {
namespace {

QString failure(const char* code)
{
    return QStringLiteral("ChatE2EEV4Exception: ") + QString::fromLatin1(code);
}

JsonObject withBundle(const JsonObject& body, const std::function<void(JsonObject&)>& change)
{
    JsonObject bundle = body.value(u"e2ee_bundle").toObject();
    change(bundle);
    JsonObject changed = body;
    changed.insert(QStringLiteral("e2ee_bundle"), bundle);
    return changed;
}

// The bundle signed again by another key set's signing key.
void resign(JsonObject& bundle, const ChatDeviceKeyMaterial& signer)
{
    bundle.remove(u"sender_signature");
    bundle.insert(QStringLiteral("sender_signature"), b64(signer.signing().sign(canonicalJsonUtf8(JsonValue(bundle)))));
}

TEST_F(DirectMessagesTest, EveryDeviceReadsTheMessageAndTheAnswerOutOfOrderToo)
{
    const JsonObject first = send(*a1, kUserB, QStringLiteral("m-1"), QStringLiteral("Привет, Борис"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.value(u"scheme").toString(), u"x25519-double-ratchet-aes-gcm-v4");
    // One envelope per other device: B1 as recipient, A2 as sync copy.
    const JsonObject bundle = first.value(u"e2ee_bundle").toObject();
    EXPECT_EQ(bundle.value(u"recipient_envelopes").toObject().keys(), QStringList{b1->deviceId});
    EXPECT_EQ(bundle.value(u"sender_sync_envelopes").toObject().keys(), QStringList{a2->deviceId});
    EXPECT_EQ(endpoints.claims.size(), 2);
    EXPECT_EQ(endpoints.claims.value(0).context, u"thread:dm-1");
    EXPECT_EQ(endpoints.claims.value(1).context, u"sync:dm-1");

    EXPECT_EQ(receive(*b1, first, kUserA), QStringLiteral("Привет, Борис"));
    EXPECT_EQ(receive(*a2, first, kUserA), QStringLiteral("Привет, Борис"));
    // The sender's own copy: the cached text.
    EXPECT_EQ(receive(*a1, first, kUserA), QStringLiteral("Привет, Борис"));

    const JsonObject answer = send(*b1, kUserA, QStringLiteral("m-2"), QStringLiteral("Здравствуй"));
    EXPECT_TRUE(envelopeEntry(answer, a1->deviceId).value(u"initial").isNull())
        << "B1 answers on the session A1 opened";
    EXPECT_EQ(entrySession(envelopeEntry(answer, a1->deviceId)), entrySession(envelopeEntry(first, b1->deviceId)));
    EXPECT_EQ(receive(*a1, answer, kUserB), QStringLiteral("Здравствуй"));
    EXPECT_EQ(receive(*a2, answer, kUserB), QStringLiteral("Здравствуй"));

    const JsonObject third = send(*a1, kUserB, QStringLiteral("m-3"), QStringLiteral("третье"));
    const JsonObject fourth = send(*a1, kUserB, QStringLiteral("m-4"), QStringLiteral("четвёртое"));
    EXPECT_EQ(entryNumber(envelopeEntry(fourth, b1->deviceId)), entryNumber(envelopeEntry(third, b1->deviceId)) + 1);
    EXPECT_EQ(receive(*b1, fourth, kUserA), QStringLiteral("четвёртое"));
    EXPECT_EQ(receive(*b1, third, kUserA), QStringLiteral("третье"));
    EXPECT_EQ(receive(*a2, fourth, kUserA), QStringLiteral("четвёртое"));
    EXPECT_EQ(receive(*a2, third, kUserA), QStringLiteral("третье"));
}

TEST_F(DirectMessagesTest, ARetryAnswersTheSameBodyUntilAcceptedOrDiscarded)
{
    const JsonObject first = send(*a1, kUserB, QStringLiteral("m-1"), QStringLiteral("один"));
    const QHash<QString, QString> storeAfterFirst = a1->store->values;
    const JsonObject again = send(*a1, kUserB, QStringLiteral("m-1"), QStringLiteral("один"));
    EXPECT_EQ(writeJsonString(JsonValue(again)), writeJsonString(JsonValue(first)));
    EXPECT_TRUE(a1->store->values == storeAfterFirst) << "a retry advances nothing";
    EXPECT_EQ(endpoints.claims.size(), 2) << "nor claims again";

    blockingWait(a1->service->markMessageAccepted(QStringLiteral("m-1"), a1->session, kUserA));
    const JsonObject next = send(*a1, kUserB, QStringLiteral("m-1"), QStringLiteral("один"));
    EXPECT_EQ(entrySession(envelopeEntry(next, b1->deviceId)), entrySession(envelopeEntry(first, b1->deviceId)));
    EXPECT_EQ(entryNumber(envelopeEntry(next, b1->deviceId)), entryNumber(envelopeEntry(first, b1->deviceId)) + 1);
    blockingWait(a1->service->markMessageAccepted(QStringLiteral("m-1"), a1->session, kUserA));

    // B1 answers, so A1's session to B1 has heard from its peer; A2 never
    // answered, so its session still carries the initial message.
    EXPECT_EQ(receive(*b1, first, kUserA), QStringLiteral("один"));
    const JsonObject answer = send(*b1, kUserA, QStringLiteral("b-1"), QStringLiteral("ответ"));
    EXPECT_EQ(receive(*a1, answer, kUserB), QStringLiteral("ответ"));

    const JsonObject pending = send(*a1, kUserB, QStringLiteral("m-2"), QStringLiteral("два"));
    EXPECT_TRUE(envelopeEntry(pending, b1->deviceId).value(u"initial").isNull());
    EXPECT_TRUE(envelopeEntry(pending, a2->deviceId).value(u"initial").isObject());
    blockingWait(a1->service->discardPendingMessage(QStringLiteral("m-2"), a1->session, kUserA));

    const JsonObject fresh = send(*a1, kUserB, QStringLiteral("m-2"), QStringLiteral("два"));
    EXPECT_EQ(entrySession(envelopeEntry(fresh, b1->deviceId)), entrySession(envelopeEntry(first, b1->deviceId)))
        << "the older session goes on";
    EXPECT_NE(entrySession(envelopeEntry(fresh, a2->deviceId)), entrySession(envelopeEntry(pending, a2->deviceId)))
        << "the session the discarded body opened is not sent on again";
    EXPECT_TRUE(envelopeEntry(fresh, a2->deviceId).value(u"initial").isObject());
    EXPECT_EQ(receive(*b1, fresh, kUserA), QStringLiteral("два"));
    EXPECT_EQ(receive(*a2, fresh, kUserA), QStringLiteral("два"));
}

TEST_F(DirectMessagesTest, SendingChecksTheClaimsAndTheOwnAccount)
{
    // User 9 has an account key in the log but no device.
    const QString lonelyKey = b64(Ed25519KeyPair::generate(a1->random).publicKey());
    endpoints.user(9).accountKey = lonelyKey;
    endpoints.keyLog.publish(9, lonelyKey);
    EXPECT_EQ(failureOf(a1->service->encryptedDirectBody(request(*a1, 9, QStringLiteral("m-9"), QStringLiteral("?")))),
              failure("recipient_e2ee_v4_not_ready"));

    endpoints.tamperClaim = [](qint64, JsonObject& answer) {
        answer.insert(QStringLiteral("account_identity_fingerprint"),
                      answer.value(u"account_identity_fingerprint").toString().toUpper());
    };
    EXPECT_EQ(failureOf(a1->service->encryptedDirectBody(request(*a1, kUserB, QStringLiteral("m-u"), QStringLiteral("?")))),
              failure("account_identity_fingerprint_mismatch"));
    endpoints.tamperClaim = {};

    // The service now names another account key for user 7, one the log
    // vouches for: this device's account is not that one.
    const QString otherKey = b64(Ed25519KeyPair::generate(a1->random).publicKey());
    endpoints.user(kUserA).accountKey = otherKey;
    endpoints.keyLog.publish(kUserA, otherKey);
    EXPECT_EQ(failureOf(a1->service->encryptedDirectBody(request(*a1, kUserB, QStringLiteral("m-o"), QStringLiteral("?")))),
              failure("own_account_identity_mismatch"));
    EXPECT_FALSE(a1->store->values.contains(ChatE2EEV4Service::pendingBundleKey(kUserA, QStringLiteral("m-o"))));
}

TEST_F(DirectMessagesTest, AttachmentBindingsAreSignedAndTheReferenceVerifiesTheSignature)
{
    ChatE2EEV4DirectBodyRequest asked = request(*a1, kUserB, QStringLiteral("m-a"), QStringLiteral("фото"));
    asked.messageType = QStringLiteral("album");
    asked.attachment = JsonObject{{QStringLiteral("media_id"), QStringLiteral("att-1")},
                                  {QStringLiteral("sha256"), QStringLiteral("00ff")}};
    asked.attachments = JsonArray{JsonValue(asked.attachment)};
    const JsonObject body = blockingWait(a1->service->encryptedDirectBody(asked));
    const JsonObject bundle = body.value(u"e2ee_bundle").toObject();
    EXPECT_EQ(bundle.value(u"attachment").toObject(), asked.attachment);
    EXPECT_EQ(bundle.keys().last(), u"sender_signature");
    writeCryptoArtifact(QStringLiteral("direct/album_body.json"), writeJsonString(JsonValue(body)).toUtf8());

    const QString signingKey = b64(a1->keySet().signing().publicKey());
    const JsonObject verified = askCryptoReference(JsonObject{{QStringLiteral("op"), QStringLiteral("verify_direct_bundle")},
                                                              {QStringLiteral("bundle"), bundle},
                                                              {QStringLiteral("signing_public_key"), signingKey}});
    EXPECT_EQ(verified.value(u"verified").toBool(), true);
    JsonObject altered = bundle;
    altered.insert(QStringLiteral("attachment"), JsonObject{{QStringLiteral("media_id"), QStringLiteral("att-2")}});
    const JsonObject refused = askCryptoReference(JsonObject{{QStringLiteral("op"), QStringLiteral("verify_direct_bundle")},
                                                             {QStringLiteral("bundle"), altered},
                                                             {QStringLiteral("signing_public_key"), signingKey}});
    EXPECT_EQ(refused.value(u"verified").toBool(true), false);

    ChatE2EEV4ReceivedDirectMessage row = received(*b1, body, kUserA);
    row.messageType = QStringLiteral("album");
    EXPECT_EQ(receive(*b1, row), QStringLiteral("фото"));
}

TEST_F(DirectMessagesTest, AFailureAtTheSecondOfThreeDevicesStoresNothingAndTheRetryReachesAll)
{
    std::unique_ptr<DirectDevice> b2 = addDevice(kUserB, QStringLiteral("b2"), b1.get());
    const QString b2Id = b2->deviceId;
    // The first claim hands out B2 with a broken signed pre-key signature.
    endpoints.tamperClaim = [b2Id](qint64 ofUser, JsonObject& answer) {
        if (ofUser != kUserB) {
            return;
        }
        JsonArray devices;
        for (const JsonValue& listed : answer.value(u"devices").toArray()) {
            JsonObject device = listed.toObject();
            if (device.value(u"id").toString() == b2Id) {
                JsonObject preKey = device.value(u"signed_prekey").toObject();
                preKey.insert(QStringLiteral("signature"), b64(QByteArray(64, '\x01')));
                device.insert(QStringLiteral("signed_prekey"), preKey);
            }
            devices.append(device);
        }
        answer.insert(QStringLiteral("devices"), devices);
    };
    const QHash<QString, QString> before = a1->messageEntries();
    EXPECT_EQ(failureOf(a1->service->encryptedDirectBody(request(*a1, kUserB, QStringLiteral("m-1"), QStringLiteral("всем")))),
              QStringLiteral("FormatException: invalid signed prekey signature"));
    EXPECT_TRUE(a1->messageEntries() == before) << "no half-opened session is kept";

    endpoints.tamperClaim = {};
    const JsonObject body = send(*a1, kUserB, QStringLiteral("m-1"), QStringLiteral("всем"));
    for (const QString& id : {b1->deviceId, b2Id, a2->deviceId}) {
        EXPECT_TRUE(envelopeEntry(body, id).value(u"initial").isObject()) << id.toStdString();
    }
    EXPECT_EQ(receive(*b1, body, kUserA), QStringLiteral("всем"));
    EXPECT_EQ(receive(*b2, body, kUserA), QStringLiteral("всем"));
    EXPECT_EQ(receive(*a2, body, kUserA), QStringLiteral("всем"));
}

TEST_F(DirectMessagesTest, ALostFirstMessageDoesNotBreakTheSession)
{
    const JsonObject lost = send(*a1, kUserB, QStringLiteral("m-1"), QStringLiteral("потерялось"));
    const JsonObject second = send(*a1, kUserB, QStringLiteral("m-2"), QStringLiteral("дошло"));
    EXPECT_EQ(entrySession(envelopeEntry(second, b1->deviceId)), entrySession(envelopeEntry(lost, b1->deviceId)));
    EXPECT_TRUE(envelopeEntry(second, b1->deviceId).value(u"initial").isObject());
    EXPECT_EQ(receive(*b1, second, kUserA), QStringLiteral("дошло"));
    // Once the peer answered, the initial message stays home.
    const JsonObject answer = send(*b1, kUserA, QStringLiteral("b-1"), QStringLiteral("ответ"));
    EXPECT_EQ(receive(*a1, answer, kUserB), QStringLiteral("ответ"));
    const JsonObject third = send(*a1, kUserB, QStringLiteral("m-3"), QStringLiteral("третье"));
    EXPECT_TRUE(envelopeEntry(third, b1->deviceId).value(u"initial").isNull());
    EXPECT_EQ(receive(*b1, third, kUserA), QStringLiteral("третье"));
    // The lost one, arriving late, still decrypts on the held session.
    EXPECT_EQ(receive(*b1, lost, kUserA), QStringLiteral("потерялось"));
}

TEST_F(DirectMessagesTest, AFailedDecryptionKeepsTheOneTimePreKey)
{
    const JsonObject body = send(*a1, kUserB, QStringLiteral("m-1"), QStringLiteral("верный тип"));
    const qsizetype preKeys = b1->keySet().oneTimePreKeys().size();
    const QHash<QString, QString> before = b1->messageEntries();
    ChatE2EEV4ReceivedDirectMessage wrongRow = received(*b1, body, kUserA);
    wrongRow.messageType = QStringLiteral("album");
    EXPECT_TRUE(receive(*b1, wrongRow).startsWith(u"AeadAuthenticationError")) << receive(*b1, wrongRow).toStdString();
    EXPECT_TRUE(b1->messageEntries() == before) << "no pre-key, session or text stored";
    EXPECT_EQ(receive(*b1, body, kUserA), QStringLiteral("верный тип"));
    EXPECT_EQ(b1->keySet().oneTimePreKeys().size(), preKeys - 1) << "consumed once it worked";
}

struct SenderCase {
    const char* name;
    bool heldSession;
    std::function<JsonObject(const JsonObject& body, DirectMessagesTest& t)> change;
};

class SenderSignatureTest : public DirectMessagesTest, public ::testing::WithParamInterface<SenderCase> {};

TEST_P(SenderSignatureTest, IsRefusedAndNothingIsStored)
{
    if (GetParam().heldSession) {
        const JsonObject opening = send(*a1, kUserB, QStringLiteral("m-0"), QStringLiteral("начало"));
        ASSERT_EQ(receive(*b1, opening, kUserA), QStringLiteral("начало"));
    }
    ChatE2EEV4DirectBodyRequest asked = request(*a1, kUserB, QStringLiteral("m-1"), QStringLiteral("подпись"));
    asked.attachment = JsonObject{{QStringLiteral("media_id"), QStringLiteral("att-1")}};
    const JsonObject body = blockingWait(a1->service->encryptedDirectBody(asked));
    const JsonObject changed = GetParam().change(body, *this);
    const QHash<QString, QString> before = b1->store->values;
    EXPECT_EQ(receive(*b1, changed, kUserA), failure("invalid_e2ee_sender_signature"));
    EXPECT_TRUE(b1->store->values == before) << "nothing stored, not even a pin";
    EXPECT_EQ(receive(*b1, body, kUserA), QStringLiteral("подпись")) << "the genuine bundle still reads";
}

INSTANTIATE_TEST_SUITE_P(
    Bundles, SenderSignatureTest,
    ::testing::ValuesIn(std::vector<SenderCase>{
        {"ResignedByAnotherDeviceNewSession", false,
         [](const JsonObject& body, DirectMessagesTest& t) {
             return withBundle(body, [&](JsonObject& b) { resign(b, t.a2->keySet()); });
         }},
        {"ResignedByAnotherDeviceHeldSession", true,
         [](const JsonObject& body, DirectMessagesTest& t) {
             return withBundle(body, [&](JsonObject& b) { resign(b, t.a2->keySet()); });
         }},
        {"AlteredAttachmentNewSession", false,
         [](const JsonObject& body, DirectMessagesTest&) {
             return withBundle(body, [](JsonObject& b) {
                 b.insert(QStringLiteral("attachment"), JsonObject{{QStringLiteral("media_id"), QStringLiteral("att-x")}});
             });
         }},
        {"AlteredAttachmentHeldSession", true,
         [](const JsonObject& body, DirectMessagesTest&) {
             return withBundle(body, [](JsonObject& b) {
                 b.insert(QStringLiteral("attachment"), JsonObject{{QStringLiteral("media_id"), QStringLiteral("att-x")}});
             });
         }},
        {"OtherSenderDeviceNewSession", false,
         [](const JsonObject& body, DirectMessagesTest& t) {
             return withBundle(body, [&](JsonObject& b) {
                 b.insert(QStringLiteral("sender_device_id"), t.a2->deviceId);
                 resign(b, t.a2->keySet());
             });
         }},
        {"OtherSenderDeviceHeldSession", true,
         [](const JsonObject& body, DirectMessagesTest& t) {
             return withBundle(body, [&](JsonObject& b) {
                 b.insert(QStringLiteral("sender_device_id"), t.a2->deviceId);
                 resign(b, t.a2->keySet());
             });
         }},
        {"MissingSignature", false,
         [](const JsonObject& body, DirectMessagesTest&) {
             return withBundle(body, [](JsonObject& b) { b.remove(u"sender_signature"); });
         }},
    }),
    [](const ::testing::TestParamInfo<SenderCase>& info) { return std::string(info.param.name); });

TEST_F(DirectMessagesTest, AReusedClientMessageIdNeverAnswersAnotherConversationsText)
{
    const JsonObject first = send(*a1, kUserB, QStringLiteral("c-1"), QStringLiteral("из первого чата"));
    EXPECT_EQ(receive(*b1, first, kUserA), QStringLiteral("из первого чата"));
    blockingWait(a1->service->markMessageAccepted(QStringLiteral("c-1"), a1->session, kUserA));
    const JsonObject other =
        send(*a1, kUserB, QStringLiteral("c-1"), QStringLiteral("из второго чата"), QStringLiteral("dm-2"));
    EXPECT_EQ(receive(*b1, other, kUserA, QStringLiteral("dm-2")), QStringLiteral("из второго чата"));
    // The first entry stays as it was.
    const std::optional<QString> cached = blockingWait(
        b1->service->readCachedPlaintext(QStringLiteral("c-1"), b1->isCurrent(), b1->session, kUserB));
    EXPECT_EQ(cached.value_or(QString()), QStringLiteral("из первого чата"));
    EXPECT_EQ(receive(*b1, first, kUserA), QStringLiteral("из первого чата"));
}

TEST_F(DirectMessagesTest, TwoSendsStartedTogetherRunOneAfterTheOther)
{
    QCoro::Task<JsonObject> firstTask =
        a1->service->encryptedDirectBody(request(*a1, kUserB, QStringLiteral("m-1"), QStringLiteral("раз")));
    QCoro::Task<JsonObject> secondTask =
        a1->service->encryptedDirectBody(request(*a1, kUserB, QStringLiteral("m-2"), QStringLiteral("два")));
    const JsonObject first = blockingWait(std::move(firstTask));
    const JsonObject second = blockingWait(std::move(secondTask));
    EXPECT_EQ(entrySession(envelopeEntry(second, b1->deviceId)), entrySession(envelopeEntry(first, b1->deviceId)));
    EXPECT_EQ(entryNumber(envelopeEntry(second, b1->deviceId)), entryNumber(envelopeEntry(first, b1->deviceId)) + 1);
    EXPECT_EQ(receive(*b1, second, kUserA), QStringLiteral("два"));
    EXPECT_EQ(receive(*b1, first, kUserA), QStringLiteral("раз"));
}

TEST_F(DirectMessagesTest, ARotationDuringADecryptionLosesNeitherItNorTheConsumedPreKey)
{
    const JsonObject body = send(*a1, kUserB, QStringLiteral("m-1"), QStringLiteral("во время смены"));
    const JsonObject initial = envelopeEntry(body, b1->deviceId).value(u"initial").toObject();
    const qint64 usedPreKey = initial.value(u"target_one_time_prekey_id").toInt();
    ASSERT_GT(usedPreKey, 0);
    const qint64 signedBefore = b1->keySet().signedPreKeyId();
    // B1's signed pre-key is now within the freshness horizon: the next
    // readiness run rotates it.
    clock.advance(ChatDeviceKeyMaterial::kSignedPreKeyLifetimeSeconds * 1'000'000 - 3'600'000'000LL);
    endpoints.script(FakeE2eeEndpoints::Endpoint::Status, FakeE2eeEndpoints::Fault::Stall);
    QCoro::Task<ChatE2EEV4ReadyResult> readiness = b1->service->ensureReady(b1->isCurrent(), b1->session, kUserB);
    while (fake.heldCount() == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoro::Task<std::optional<QString>> decryption = b1->service->decryptDirectMessage(received(*b1, body, kUserA));
    fake.releaseHeld();
    const ChatE2EEV4ReadyResult ready = blockingWait(std::move(readiness));
    EXPECT_TRUE(ready.ready);
    EXPECT_EQ(blockingWait(std::move(decryption)).value_or(QString()), QStringLiteral("во время смены"));

    const ChatDeviceKeyMaterial stored = b1->keySet();
    EXPECT_GT(stored.signedPreKeyId(), signedBefore) << "the rotation stayed";
    for (const ChatPreKeys* keys : {&stored.oneTimePreKeys(), &stored.retiredOneTimePreKeys()}) {
        for (const ChatPreKey& key : *keys) {
            EXPECT_NE(key.id, usedPreKey) << "the consumed pre-key stayed gone";
        }
    }
}

// Device P of user 9 is the Python reference: it registers with the fake,
// claims A's devices through the fake's claim answer, sends them a bundle
// of its own making and reads what A1 sends it.
TEST_F(DirectMessagesTest, TheReferenceDeviceSendsAndReceivesV4Bundles)
{
    constexpr qint64 kUserP = 9;
    const qint64 now = clock.now().micros();
    const JsonObject keySet = askCryptoReference(JsonObject{{QStringLiteral("op"), QStringLiteral("generate_key_set")},
                                                            {QStringLiteral("account_seed_hex"), QString(64, u'5')},
                                                            {QStringLiteral("now_micros"), now},
                                                            {QStringLiteral("seed"), QStringLiteral("device p")}})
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
    const QString pDevice = keySet.value(u"device_id").toString();

    // A1 to P.
    const JsonObject toP = send(*a1, kUserP, QStringLiteral("to-p"), QStringLiteral("Привет, эталон"));
    writeCryptoArtifact(QStringLiteral("direct/a1_to_p.json"), writeJsonString(JsonValue(toP)).toUtf8());
    const JsonObject read = askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("direct_receive")},
        {QStringLiteral("key_set"), keySet},
        {QStringLiteral("body"), toP},
        {QStringLiteral("fields"),
         JsonObject{{QStringLiteral("client_message_id"), QStringLiteral("to-p")},
                    {QStringLiteral("message_type"), QStringLiteral("text")},
                    {QStringLiteral("recipient_user_id"), kUserP},
                    {QStringLiteral("sender_user_id"), kUserA},
                    {QStringLiteral("conversation_id"), QStringLiteral("dm-1")}}},
        {QStringLiteral("now_micros"), now}});
    EXPECT_EQ(read.value(u"plaintext").toString(), QStringLiteral("Привет, эталон"));
    EXPECT_EQ(read.value(u"sender_device_id").toString(), a1->deviceId);
    EXPECT_TRUE(read.value(u"signature_verified").toBool());

    // P claims A's devices from the fake, as any device of user 9 would.
    endpoints.bindToken(QStringLiteral("token-of-p"), kUserP);
    TolvaneApiOptions options;
    options.baseUrl = QStringLiteral("https://api.vesk.test/api");
    const std::shared_ptr<TolvaneApi> pApi = TolvaneApi::create(options);
    pApi->setToken(QStringLiteral("token-of-p"));
    TolvaneChatE2EEV4Transport pTransport(pApi);
    const JsonObject claimBody{{QStringLiteral("claim_context"), QStringLiteral("thread:dm-1")}};
    const JsonObject claimed = blockingWait(pTransport.postJson(QStringLiteral("/messages/e2ee/v4/users/7/devices/"),
                                                                claimBody, ChatE2EEV4Boundary{kUserP, QStringLiteral("p"), [] { return true; }}));
    EXPECT_EQ(claimed.value(u"devices").toArray().size(), 2);
    const JsonObject sent = askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("direct_send")},
        {QStringLiteral("key_set"), keySet},
        {QStringLiteral("devices"), claimed.value(u"devices")},
        {QStringLiteral("plaintext"), QStringLiteral("Ответ эталона")},
        {QStringLiteral("fields"),
         JsonObject{{QStringLiteral("client_message_id"), QStringLiteral("from-p")},
                    {QStringLiteral("message_type"), QStringLiteral("text")},
                    {QStringLiteral("recipient_user_id"), kUserA},
                    {QStringLiteral("sender_user_id"), kUserP},
                    {QStringLiteral("conversation_id"), QStringLiteral("dm-1")},
                    {QStringLiteral("sender_account_key"), keySet.value(u"account_identity").toObject().value(u"public_key")},
                    {QStringLiteral("recipient_account_key"), claimed.value(u"account_identity_public_key")}}},
        {QStringLiteral("now_micros"), now},
        {QStringLiteral("seed"), QStringLiteral("device p sends")}});
    const JsonObject fromP = sent.value(u"body").toObject();
    writeCryptoArtifact(QStringLiteral("direct/p_to_a.json"), writeJsonString(JsonValue(fromP)).toUtf8());
    EXPECT_EQ(receive(*a1, fromP, kUserP), QStringLiteral("Ответ эталона"));
    EXPECT_EQ(receive(*a2, fromP, kUserP), QStringLiteral("Ответ эталона"));
    // A1 answers on the session P opened.
    const JsonObject answer = send(*a1, kUserP, QStringLiteral("to-p-2"), QStringLiteral("ещё"));
    EXPECT_TRUE(envelopeEntry(answer, pDevice).value(u"initial").isNull());
    EXPECT_EQ(entrySession(envelopeEntry(answer, pDevice)), entrySession(envelopeEntry(fromP, a1->deviceId)));
}

} // namespace
} // namespace vesk::test
