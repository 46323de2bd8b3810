// Device readiness against the stateful fake of the service's encryption
// endpoints: every situation a run meets, shared runs, pre-key freshness,
// first use with its recovery envelope, and the checks that stop a run.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "tests/core/crypto/crypto_test_support.h"
#include "tests/core/crypto/device_readiness_fixture.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::DeviceReadinessTest;
using test::failureCode;
using test::kUser;
using test::TaskProbe;
using Endpoint = test::FakeE2eeEndpoints::Endpoint;

constexpr qint64 kHour = 3600;

qint64 nowSeconds(const FakeClock& clock)
{
    return clock.now().seconds();
}

JsonObject lastRegistration(DeviceReadinessTest& t)
{
    return t.served().registrations.isEmpty() ? JsonObject() : t.served().registrations.last();
}

// ---- the situations a run meets ----

struct Situation {
    const char* name;
    std::function<void(DeviceReadinessTest&)> arrange;
    QString failure; // empty: the run succeeds
    bool ready = true;
    bool recoveryRequired = false;
    int registrationsPosted = 0;
    bool withCode = false;
};

void registered(DeviceReadinessTest& t)
{
    static_cast<void>(t.ready());
}

const Situation kSituations[] = {
    {"RegisteredFreshIsReadyAtOnce", registered, {}, true, false, 0, true},
    {"ServicePreKeyWithinTwelveHoursIsRotated",
     [](DeviceReadinessTest& t) {
         registered(t);
         t.served().device->expiresAt = JsonValue(nowSeconds(t.clock) + kHour);
     },
     {}, true, false, 1, false},
    {"LocalPreKeyWithinTwelveHoursIsRotated",
     [](DeviceReadinessTest& t) {
         registered(t);
         t.clock.advance((30 * 24 - 6) * kHour * 1'000'000);
         t.served().device->expiresAt = JsonValue(nowSeconds(t.clock) + 400 * kHour);
     },
     {}, true, false, 1, false},
    {"RegisteredUnderAnotherDeviceIsABindingMismatch",
     [](DeviceReadinessTest& t) {
         registered(t);
         t.served().device->id = QStringLiteral("a-device-of-another-computer");
     },
     failureCode("local_device_binding_mismatch")},
    {"KnownAccountNotRegisteredRegistersTheStoredKeySet",
     [](DeviceReadinessTest& t) {
         registered(t);
         t.served().registered = false;
     },
     {}, true, false, 1, false},
    {"MissingIdentityIsRestoredFromTheKeySet",
     [](DeviceReadinessTest& t) {
         registered(t);
         t.store->values.remove(ChatE2EEV4Service::accountKey(kUser));
         t.served().registered = false;
     },
     {}, true, false, 1, false},
    {"KnownAccountAndNothingStoredNeedsRecovery",
     [](DeviceReadinessTest& t) { t.served().accountKey = b64(Ed25519KeyPair::generate(t.random).publicKey()); },
     {}, false, true, 0, false},
    {"StoredIdentityOtherThanTheServicesNeedsVerification",
     [](DeviceReadinessTest& t) {
         registered(t);
         t.served().accountKey = b64(Ed25519KeyPair::generate(t.random).publicKey());
         t.served().registered = false;
     },
     failureCode("account_identity_verification_required")},
    {"FirstUseMakesEverythingAndRegisters", [](DeviceReadinessTest&) {}, {}, true, false, 1, true},
    {"UnreadableDeviceRecordWithoutAccountStartsOver",
     [](DeviceReadinessTest& t) {
         t.store->values.insert(ChatE2EEV4Service::deviceKey(t.boundary()), QStringLiteral("{\"version\":"));
         t.store->values.insert(ChatE2EEV4Service::accountKey(kUser),
                                writeJsonString(ChatE2EEV4Service::accountIdentityJson(
                                    Ed25519KeyPair::generate(t.random))));
     },
     {}, true, false, 1, true},
};

class ReadinessSituationTest : public DeviceReadinessTest, public ::testing::WithParamInterface<Situation> {};

TEST_P(ReadinessSituationTest, EndsAsTheSituationSays)
{
    const Situation& situation = GetParam();
    situation.arrange(*this);
    const int posted = served().registrations.size();
    const int statusReads = endpoints.requests(Endpoint::Status);
    ChatE2EEV4ReadyResult result;
    const QString failure = test::failureText([&] { result = blockingWait(ensureReady()); });
    if (!situation.failure.isEmpty()) {
        EXPECT_EQ(failure, situation.failure);
        EXPECT_EQ(served().registrations.size(), posted);
        return;
    }
    ASSERT_EQ(failure, QStringLiteral("no failure"));
    EXPECT_EQ(result.ready, situation.ready);
    EXPECT_EQ(result.recoveryRequired, situation.recoveryRequired);
    EXPECT_EQ(served().registrations.size() - posted, situation.registrationsPosted);
    EXPECT_EQ(result.recoveryCode.has_value(), situation.withCode);
    if (result.recoveryCode) {
        EXPECT_EQ(*result.recoveryCode, pendingCode());
    }
    if (!result.ready) {
        EXPECT_TRUE(result.deviceId.isEmpty());
        EXPECT_EQ(storeWrites(), 0);
        return;
    }
    // Whatever path it took, the service and the store now agree.
    EXPECT_EQ(result.deviceId, storedDeviceId());
    EXPECT_EQ(served().device->id, result.deviceId);
    EXPECT_EQ(served().accountKey, storedAccountKey());
    // One status read, plus the confirming one after a registration.
    EXPECT_EQ(endpoints.requests(Endpoint::Status) - statusReads, 1 + situation.registrationsPosted);
}

INSTANTIATE_TEST_SUITE_P(Situations, ReadinessSituationTest, ::testing::ValuesIn(kSituations),
                         [](const ::testing::TestParamInfo<Situation>& info) { return std::string(info.param.name); });

TEST_F(DeviceReadinessTest, ARegisteredFreshDeviceWritesAndSendsNothing)
{
    const ChatE2EEV4ReadyResult first = ready();
    store->calls.clear();
    const int requests = fake.requests().size();
    EXPECT_EQ(ready(), first);
    EXPECT_EQ(storeWrites(), 0);
    EXPECT_EQ(fake.requests().size(), requests + 1);
}

TEST_F(DeviceReadinessTest, ARotationRegistersTheNewSignedPreKeyWithAnEmptyRecoveryObject)
{
    const ChatE2EEV4ReadyResult first = ready();
    const qint64 firstKeyId = lastRegistration(*this).value(u"signed_prekey").toObject().value(u"key_id").toInt();
    served().device->expiresAt.reset();
    const ChatE2EEV4ReadyResult second = ready();
    EXPECT_EQ(second.deviceId, first.deviceId);
    const JsonObject body = lastRegistration(*this);
    EXPECT_TRUE(body.value(u"recovery").isObject());
    EXPECT_TRUE(body.value(u"recovery").toObject().isEmpty());
    EXPECT_GT(body.value(u"signed_prekey").toObject().value(u"key_id").toInt(), firstKeyId);
    // The rotated set is the stored one.
    const JsonObject record = parseJson(stored(ChatE2EEV4Service::deviceKey(boundary()))->toUtf8()).toObject();
    EXPECT_EQ(record.value(u"signed_prekey_id").toInt(), body.value(u"signed_prekey").toObject().value(u"key_id").toInt());
}

// ---- the service's pre-key expiry as it may arrive ----

struct Expiry {
    const char* name;
    std::function<JsonValue(qint64 horizon)> value; // null JsonValue: left out
    bool fresh;
};

const Expiry kExpiries[] = {
    {"AbsentIsNotFresh", [](qint64) { return JsonValue(); }, false},
    {"ExactlyAtTheHorizonIsNotFresh", [](qint64 horizon) { return JsonValue(horizon); }, false},
    {"ASecondPastTheHorizonIsFresh", [](qint64 horizon) { return JsonValue(horizon + 1); }, true},
    {"DecimalTextPastTheHorizonIsFresh",
     [](qint64 horizon) { return JsonValue(QString::number(horizon + 1000)); }, true},
    {"DecimalTextAtTheHorizonIsNotFresh", [](qint64 horizon) { return JsonValue(QString::number(horizon)); }, false},
    {"FractionalTextIsNotRead", [](qint64 horizon) { return JsonValue(QString::number(horizon + 1000) + QStringLiteral(".5")); },
     false},
    {"HexTextIsNotRead", [](qint64) { return JsonValue(QStringLiteral("0x7fffffff")); }, false},
    {"ADoubleIsNotRead", [](qint64 horizon) { return JsonValue(double(horizon + 1000)); }, false},
    {"ABooleanIsNotRead", [](qint64) { return JsonValue(true); }, false},
};

class ServiceExpiryTest : public DeviceReadinessTest, public ::testing::WithParamInterface<Expiry> {};

TEST_P(ServiceExpiryTest, DecidesWhetherTheDeviceIsRegisteredAgain)
{
    // A whole second, so that the horizon itself is an expiry the service can give.
    clock.setNow(Instant::fromSeconds(1717243200));
    const ChatE2EEV4ReadyResult first = ready();
    const qint64 horizon = nowSeconds(clock) + ChatE2EEV4Service::kFreshnessHorizonSeconds;
    const JsonValue value = GetParam().value(horizon);
    served().device->expiresAt = value.isNull() ? std::nullopt : std::optional<JsonValue>(value);
    const int posted = served().registrations.size();
    EXPECT_EQ(ready().deviceId, first.deviceId);
    EXPECT_EQ(served().registrations.size() - posted, GetParam().fresh ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Expiries, ServiceExpiryTest, ::testing::ValuesIn(kExpiries),
                         [](const ::testing::TestParamInfo<Expiry>& info) { return std::string(info.param.name); });

// ---- odd status answers ----

struct OddStatus {
    const char* name;
    QByteArray body; // "%1": the registered device id
    int registrationsPosted;
};

const OddStatus kOddStatuses[] = {
    // Only the JSON true counts as registered.
    {"RegisteredAsTextIsNotRegistered", R"({"registered":"true","device":{"id":"%1"},"account":%2})", 1},
    {"RegisteredAsOneIsNotRegistered", R"({"registered":1,"device":{"id":"%1"},"account":%2})", 1},
    {"DeviceNotAnObjectIsNoDevice", R"({"registered":true,"device":"%1","account":%2})", -1},
    {"SignedPreKeyNotAnObjectIsNotFresh",
     R"({"registered":true,"device":{"id":"%1","signed_prekey":[1]},"account":%2})", 1},
    {"AccountNotAnObjectIsNoAccount", R"({"registered":false,"account":"%1"})", -2},
};

class OddStatusTest : public DeviceReadinessTest, public ::testing::WithParamInterface<OddStatus> {};

TEST_P(OddStatusTest, ReadsAsThePartsThatMakeSense)
{
    const ChatE2EEV4ReadyResult first = ready();
    const QString account = QString::fromUtf8(writeJson(JsonObject{
        {QStringLiteral("account_identity_public_key"), served().accountKey}}));
    QString body = QString::fromUtf8(GetParam().body);
    endpoints.answerNextStatusWith(
        body.replace(QStringLiteral("%1"), first.deviceId).replace(QStringLiteral("%2"), account).toUtf8());
    const int posted = served().registrations.size();
    const QString failure = readyFailure();
    switch (GetParam().registrationsPosted) {
    case -1:
        // A device that reads as no id differs from the stored one.
        EXPECT_EQ(failure, failureCode("local_device_binding_mismatch"));
        break;
    case -2:
        // No account, a readable key set whose identity the service knows:
        // registered again, and the service keeps its identity.
        EXPECT_EQ(failure, QStringLiteral("no failure"));
        EXPECT_EQ(served().registrations.size() - posted, 1);
        break;
    default:
        EXPECT_EQ(failure, QStringLiteral("no failure"));
        EXPECT_EQ(served().registrations.size() - posted, GetParam().registrationsPosted);
    }
}

INSTANTIATE_TEST_SUITE_P(OddStatuses, OddStatusTest, ::testing::ValuesIn(kOddStatuses),
                         [](const ::testing::TestParamInfo<OddStatus>& info) { return std::string(info.param.name); });

// ---- shared runs ----

TEST_F(DeviceReadinessTest, TwoCallsOfOneSessionShareOneRun)
{
    endpoints.script(Endpoint::Status, test::FakeE2eeEndpoints::Fault::Stall);
    TaskProbe<ChatE2EEV4ReadyResult> a(ensureReady());
    TaskProbe<ChatE2EEV4ReadyResult> b(ensureReady());
    ASSERT_TRUE(fake.waitForHeld(1));
    EXPECT_EQ(service->pendingReadinessRuns(), 1);
    fake.releaseHeld();
    ASSERT_TRUE(a.wait());
    ASSERT_TRUE(b.wait());
    ASSERT_FALSE(a.failed()) << a.errorText().toStdString();
    ASSERT_FALSE(b.failed()) << b.errorText().toStdString();
    EXPECT_EQ(a.value(), b.value());
    EXPECT_TRUE(a.value().recoveryCode.has_value());
    EXPECT_EQ(endpoints.requests(Endpoint::Status), 2);
    EXPECT_EQ(endpoints.requests(Endpoint::Register), 1);
    EXPECT_EQ(service->pendingReadinessRuns(), 0);
    // The run ended: the next call starts a new one.
    EXPECT_EQ(ready(), a.value());
    EXPECT_EQ(endpoints.requests(Endpoint::Status), 3);
}

TEST_F(DeviceReadinessTest, AFailedRunReachesEveryCallerAndTheNextCallStartsAfresh)
{
    endpoints.script(Endpoint::Status, test::FakeE2eeEndpoints::Fault::Stall);
    endpoints.script(Endpoint::Register, test::FakeE2eeEndpoints::Fault::Fail, 503);
    TaskProbe<ChatE2EEV4ReadyResult> a(ensureReady());
    TaskProbe<ChatE2EEV4ReadyResult> b(ensureReady());
    ASSERT_TRUE(fake.waitForHeld(1));
    fake.releaseHeld();
    ASSERT_TRUE(a.wait());
    ASSERT_TRUE(b.wait());
    EXPECT_TRUE(a.errorText().contains(QStringLiteral("503"))) << a.errorText().toStdString();
    EXPECT_EQ(b.errorText(), a.errorText());
    EXPECT_EQ(endpoints.requests(Endpoint::Register), 1);
    EXPECT_EQ(service->pendingReadinessRuns(), 0);
    // What was stored stays and serves the next run.
    ASSERT_FALSE(pendingCode().isEmpty());
    const ChatE2EEV4ReadyResult next = ready();
    EXPECT_TRUE(next.ready);
    EXPECT_EQ(next.deviceId, storedDeviceId());
}

TEST_F(DeviceReadinessTest, DifferentSessionsRunOnTheirOwnOneAfterTheOther)
{
    static_cast<void>(ready());
    endpoints.script(Endpoint::Status, test::FakeE2eeEndpoints::Fault::Stall);
    endpoints.script(Endpoint::Status, test::FakeE2eeEndpoints::Fault::Stall);
    TaskProbe<ChatE2EEV4ReadyResult> a(ensureReady(QStringLiteral("session-a")));
    TaskProbe<ChatE2EEV4ReadyResult> b(ensureReady(QStringLiteral("session-b")));
    // Two runs, but they take turns under the account's ratchet lock: both
    // rewrite the one device record of the user.
    ASSERT_TRUE(fake.waitForHeld(1));
    EXPECT_EQ(service->pendingReadinessRuns(), 2);
    EXPECT_EQ(fake.holdsReached(), 1);
    fake.releaseHeld();
    ASSERT_TRUE(fake.waitForHeld(1));
    EXPECT_EQ(fake.holdsReached(), 2);
    fake.releaseHeld();
    ASSERT_TRUE(a.wait());
    ASSERT_TRUE(b.wait());
    ASSERT_FALSE(a.failed()) << a.errorText().toStdString();
    ASSERT_FALSE(b.failed()) << b.errorText().toStdString();
    EXPECT_EQ(a.value().deviceId, b.value().deviceId);
}

TEST_F(DeviceReadinessTest, ACallerWhoseAccountChangedWhileJoiningGetsStaleAuthContext)
{
    endpoints.script(Endpoint::Status, test::FakeE2eeEndpoints::Fault::Stall);
    TaskProbe<ChatE2EEV4ReadyResult> a(ensureReady());
    auto joinerCurrent = std::make_shared<bool>(true);
    TaskProbe<ChatE2EEV4ReadyResult> b(service->ensureReady([joinerCurrent] { return *joinerCurrent; },
                                                            QStringLiteral("session-a"), kUser));
    ASSERT_TRUE(fake.waitForHeld(1));
    *joinerCurrent = false;
    fake.releaseHeld();
    ASSERT_TRUE(a.wait());
    ASSERT_TRUE(b.wait());
    EXPECT_FALSE(a.failed()) << a.errorText().toStdString();
    EXPECT_EQ(b.errorText(), failureCode("stale_auth_context"));
}

// ---- first use ----

TEST_F(DeviceReadinessTest, FirstUsePostsAnEnvelopeThatOpensWithTheShownCode)
{
    const ChatE2EEV4ReadyResult result = ready();
    ASSERT_TRUE(result.recoveryCode.has_value());
    EXPECT_EQ(*result.recoveryCode, pendingCode());
    ASSERT_EQ(served().registrations.size(), 1);
    const JsonObject body = served().registrations.first();
    EXPECT_EQ(body.value(u"platform").toString(), QStringLiteral("windows"));
    EXPECT_EQ(body.value(u"device_id").toString(), result.deviceId);
    const JsonObject opened = test::askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("open_envelope")},
        {QStringLiteral("public_key"), body.value(u"account_identity_public_key")},
        {QStringLiteral("envelope"), body.value(u"recovery")},
        {QStringLiteral("code"), *result.recoveryCode},
        {QStringLiteral("user_id"), kUser},
    });
    const JsonObject identity =
        parseJson(stored(ChatE2EEV4Service::accountKey(kUser))->toUtf8()).toObject();
    EXPECT_EQ(QByteArray::fromHex(opened.value(u"seed_hex").toString().toLatin1()),
              b64decodeStrict(identity.value(u"private_key").toString()));
    // The reference also accepts the registration itself.
    const JsonObject verdict = test::askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("verify_registration")},
        {QStringLiteral("body"), body},
        {QStringLiteral("user_id"), kUser},
    });
    EXPECT_FALSE(verdict.contains(u"error"));
    test::writeCryptoArtifact(QStringLiteral("readiness/first_registration_body.json"), writeJson(body));
    test::writeCryptoArtifact(QStringLiteral("readiness/first_recovery_code.txt"), result.recoveryCode->toUtf8());
}

TEST_F(DeviceReadinessTest, AFreshDeviceWithoutAPendingCodeIsReadyWithoutOne)
{
    static_cast<void>(ready());
    blockingWait(service->confirmRecoveryCodeSaved(QStringLiteral("session-a"), kUser));
    const ChatE2EEV4ReadyResult result = ready();
    EXPECT_TRUE(result.ready);
    EXPECT_FALSE(result.recoveryCode.has_value());
}

// ---- the checks that stop a run ----

TEST_F(DeviceReadinessTest, AStoreThatDropsItsWritesFailsBeforeAnythingIsPosted)
{
    store->dropWrites = true;
    EXPECT_EQ(readyFailure(), failureCode("e2ee_secure_storage_persistence_failed"));
    EXPECT_EQ(endpoints.requests(Endpoint::Register), 0);
    EXPECT_EQ(endpoints.requests(Endpoint::Status), 1);
}

TEST_F(DeviceReadinessTest, ARegistrationReadBackUnderAnotherDeviceIsNotConfirmedAndTheNextRunCompletes)
{
    endpoints.answerNextStatusWith(R"({"registered":false,"account":{}})");
    endpoints.answerNextStatusWith(R"({"registered":true,"device":{"id":"someone-else"},"account":{}})");
    EXPECT_EQ(readyFailure(), failureCode("device_registration_not_confirmed"));
    const QString identity = storedAccountKey();
    const QString device = storedDeviceId();
    const QString pending = pendingCode();
    ASSERT_FALSE(identity.isEmpty());
    ASSERT_FALSE(device.isEmpty());
    const ChatE2EEV4ReadyResult next = ready();
    EXPECT_TRUE(next.ready);
    EXPECT_EQ(next.deviceId, device);
    EXPECT_EQ(storedAccountKey(), identity);
    EXPECT_EQ(next.recoveryCode, std::optional<QString>(pending));
    EXPECT_EQ(endpoints.requests(Endpoint::Register), 1);
}

TEST_F(DeviceReadinessTest, AKnownAccountWithAnUnreadableDeviceRecordFailsAndDeletesNothing)
{
    served().accountKey = b64(Ed25519KeyPair::generate(random).publicKey());
    store->values.insert(ChatE2EEV4Service::deviceKey(boundary()), QStringLiteral("not a record"));
    store->values.insert(ChatE2EEV4Service::accountKey(kUser), QStringLiteral("{}"));
    EXPECT_TRUE(readyFailure().startsWith(QStringLiteral("Format"))) << readyFailure().toStdString();
    EXPECT_EQ(storeWrites(), 0);
    EXPECT_EQ(store->values.size(), 2);
}

TEST_F(DeviceReadinessTest, AKnownAccountWithAnUnreadableIdentityFailsWithTheReadersError)
{
    static_cast<void>(ready());
    served().registered = false;
    store->values.insert(ChatE2EEV4Service::accountKey(kUser),
                         QStringLiteral(R"({"private_key":"AAAA","public_key":"AAAA"})"));
    EXPECT_EQ(readyFailure(), failureCode("invalid_local_account_identity"));
}

TEST_F(DeviceReadinessTest, ASignOutDuringTheStatusReadStopsTheRun)
{
    endpoints.script(Endpoint::Status, test::FakeE2eeEndpoints::Fault::Stall);
    TaskProbe<ChatE2EEV4ReadyResult> run(ensureReady());
    ASSERT_TRUE(fake.waitForHeld(1));
    account.signOut();
    fake.releaseHeld();
    ASSERT_TRUE(run.wait());
    EXPECT_TRUE(run.errorText().contains(QStringLiteral("stale_auth_context"))) << run.errorText().toStdString();
    EXPECT_TRUE(store->values.isEmpty());
}

TEST_F(DeviceReadinessTest, PersistenceHoldsOnlyWhenEveryEntryReadsBackAsWritten)
{
    const ChatE2EEV4ReadyResult first = ready();
    const QString key = storedAccountKey();
    const QString code = pendingCode();
    const struct {
        const char* name;
        QString accountKey;
        QString deviceId;
        std::optional<QString> code;
        bool holds;
    } cases[] = {
        {"all as written", key, first.deviceId, code, true},
        {"no code asked for", key, first.deviceId, std::nullopt, true},
        {"another account key", b64(Ed25519KeyPair::generate(random).publicKey()), first.deviceId, code, false},
        {"another device", key, QStringLiteral("another-device"), code, false},
        {"another code", key, first.deviceId, QStringLiteral("AAAAA"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString failure =
            test::failureOf(service->verifyBootstrapPersistence(boundary(), c.accountKey, c.deviceId, c.code));
        EXPECT_EQ(failure, c.holds ? QStringLiteral("no failure") : failureCode("e2ee_secure_storage_persistence_failed"));
    }
    store->values.remove(ChatE2EEV4Service::recoveryPendingKey(boundary()));
    EXPECT_EQ(test::failureOf(service->verifyBootstrapPersistence(boundary(), key, first.deviceId, code)),
              failureCode("e2ee_secure_storage_persistence_failed"));
}

// ---- clearing an identity the service does not know ----

TEST_F(DeviceReadinessTest, ClearingStopsAfterTheDeletionDuringWhichTheAccountChanged)
{
    const ChatE2EEV4Boundary session = boundary();
    const QString other = ChatE2EEV4Service::sessionDevicesPrefix(kUser) + QStringLiteral("another-session");
    const QStringList deleted{ChatE2EEV4Service::accountKey(kUser), ChatE2EEV4Service::deviceKey(session)};
    const QStringList kept{ChatE2EEV4Service::stableDeviceKey(kUser), other,
                           ChatE2EEV4Service::recoveryPendingKey(session),
                           ChatE2EEV4Service::transparencyCheckpointKey(session),
                           ChatE2EEV4Service::peerKey(kUser, 12), ChatE2EEV4Service::ratchetIndexKey(kUser),
                           ChatE2EEV4Service::ratchetSessionKey(kUser, u"r1"),
                           ChatE2EEV4Service::deviceKey(test::AccountSwitch().boundary(8, QStringLiteral("s")))};
    for (const QString& key : deleted + kept) {
        store->values.insert(key, QStringLiteral("entry"));
    }
    // The account changes while the second deletion is under way.
    const auto removals = [store = store] {
        int count = 0;
        for (const InMemorySecureStore::Call& call : store->calls) {
            count += call.operation == SecureStoreOperation::Remove;
        }
        return count;
    };
    const ChatE2EEV4Boundary switching{kUser, QStringLiteral("session-a"), [removals] { return removals() < 2; }};
    EXPECT_EQ(test::failureOf(service->clearUnregisteredBootstrapIdentity(switching)), failureCode("stale_auth_context"));
    for (const QString& key : deleted) {
        EXPECT_FALSE(store->values.contains(key)) << key.toStdString();
    }
    for (const QString& key : kept) {
        EXPECT_TRUE(store->values.contains(key)) << key.toStdString();
    }
}

TEST_F(DeviceReadinessTest, ClearingRemovesEverySessionsDeviceRecordOfTheUserOnly)
{
    const ChatE2EEV4Boundary session = boundary();
    const QStringList deleted{ChatE2EEV4Service::accountKey(kUser), ChatE2EEV4Service::deviceKey(session),
                              ChatE2EEV4Service::stableDeviceKey(kUser),
                              ChatE2EEV4Service::sessionDevicesPrefix(kUser) + QStringLiteral("another-session")};
    const QStringList kept{ChatE2EEV4Service::recoveryPendingKey(session),
                           ChatE2EEV4Service::sessionDevicesPrefix(70) + QStringLiteral("x"),
                           ChatE2EEV4Service::stableDeviceKey(70)};
    for (const QString& key : deleted + kept) {
        store->values.insert(key, QStringLiteral("entry"));
    }
    blockingWait(service->clearUnregisteredBootstrapIdentity(session));
    for (const QString& key : deleted) {
        EXPECT_FALSE(store->values.contains(key)) << key.toStdString();
    }
    for (const QString& key : kept) {
        EXPECT_TRUE(store->values.contains(key)) << key.toStdString();
    }
}

} // namespace
} // namespace vesk
