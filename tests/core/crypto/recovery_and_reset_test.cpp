// Device recovery with the recovery code and the staged reset of a lost
// identity, against the stateful fake of the service's encryption
// endpoints: every way a reset can be torn, and how the next readiness run
// finishes or discards what it left behind.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_e2ee_v4_reset_stage.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_recovery_service.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "tests/core/crypto/device_readiness_fixture.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::DeviceReadinessTest;
using test::failureCode;
using test::kUser;
using Endpoint = test::FakeE2eeEndpoints::Endpoint;
using Fault = test::FakeE2eeEndpoints::Fault;
using Service = ChatE2EEV4Service;

class LostIdentityTest : public DeviceReadinessTest {
public:
    // The account was set up on another computer; this one holds nothing.
    void SetUp() override
    {
        DeviceReadinessTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const ChatE2EEV4ReadyResult first = ready();
        firstCode = first.recoveryCode.value_or(QString());
        firstDevice = first.deviceId;
        oldAccountKey = served().accountKey;
        store->values.clear();
        store->calls.clear();
        ASSERT_TRUE(ready().recoveryRequired);
    }

    [[nodiscard]] QCoro::Task<ChatE2EEV4ReadyResult> reset()
    {
        return service->resetLostIdentity(isCurrent(), QStringLiteral("session-a"), kUser);
    }
    [[nodiscard]] std::optional<QString> stage() const { return stored(Service::identityResetStageKey(kUser)); }
    [[nodiscard]] QString stagedCode() const
    {
        return parseJson(stage().value_or(QStringLiteral("{}")).toUtf8()).toObject().value(u"recovery_code").toString();
    }
    // The service and this computer hold the same new identity and device,
    // the stage is gone, and the new code waits to be confirmed.
    void expectCommitted(const ChatE2EEV4ReadyResult& result, const QString& code)
    {
        EXPECT_TRUE(result.ready);
        EXPECT_FALSE(result.recoveryRequired);
        EXPECT_EQ(result.recoveryCode, std::optional<QString>(code));
        EXPECT_EQ(pendingCode(), code);
        EXPECT_NE(served().accountKey, oldAccountKey);
        EXPECT_EQ(storedAccountKey(), served().accountKey);
        EXPECT_EQ(storedDeviceId(), served().device->id);
        EXPECT_EQ(result.deviceId, served().device->id);
        EXPECT_FALSE(stage().has_value());
    }

    QString firstCode;
    QString firstDevice;
    QString oldAccountKey;
};

// ---- resets ----

TEST_F(LostIdentityTest, AResetReplacesTheIdentityAndTheNextRunIsReadyWithItsCode)
{
    const ChatE2EEV4ReadyResult result = blockingWait(reset());
    ASSERT_TRUE(result.recoveryCode.has_value());
    expectCommitted(result, *result.recoveryCode);
    ASSERT_EQ(served().resets.size(), 1);
    const JsonObject body = served().resets.first();
    EXPECT_EQ(body.value(u"confirmation").toString(), QStringLiteral("RESET_E2EE_V4"));
    EXPECT_EQ(body.value(u"acknowledge_history_loss"), JsonValue(true));
    EXPECT_EQ(body.value(u"platform").toString(), QStringLiteral("windows"));
    EXPECT_EQ(ready(), result);
    EXPECT_EQ(served().registrations.size(), 1);
}

TEST_F(LostIdentityTest, AResetWhoseAnswerIsLostButWasAppliedFinishesNormally)
{
    for (const Fault fault : {Fault::ApplyThenLose, Fault::Stall}) {
        SCOPED_TRACE(fault == Fault::Stall ? "timed out" : "connection reset");
        served().resets.clear();
        endpoints.script(Endpoint::Reset, fault);
        const ChatE2EEV4ReadyResult result = blockingWait(reset());
        ASSERT_EQ(served().resets.size(), 1);
        ASSERT_TRUE(result.recoveryCode.has_value());
        expectCommitted(result, *result.recoveryCode);
        oldAccountKey = served().accountKey;
    }
}

TEST_F(LostIdentityTest, AFailedResetWhoseStatusIsUnknownKeepsTheStageForTheNextRun)
{
    const struct {
        const char* name;
        Fault resetFault;
        bool committedByTheNextRun;
    } cases[] = {
        {"applied", Fault::ApplyThenLose, true},
        {"refused", Fault::Fail, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        endpoints.script(Endpoint::Reset, c.resetFault);
        endpoints.script(Endpoint::Status, Fault::Fail);
        const QString failure = test::failureOf(reset());
        EXPECT_TRUE(failure.startsWith(QStringLiteral("TolvaneApiException"))) << failure.toStdString();
        ASSERT_TRUE(stage().has_value());
        const QString code = stagedCode();
        if (c.committedByTheNextRun) {
            expectCommitted(ready(), code);
            oldAccountKey = served().accountKey;
            store->values.clear();
        } else {
            // The service never took it: the stage goes, the device stays as it was.
            EXPECT_TRUE(ready().recoveryRequired);
            EXPECT_FALSE(stage().has_value());
            EXPECT_EQ(served().accountKey, oldAccountKey);
        }
    }
}

TEST_F(LostIdentityTest, AResetTheServiceRefusedDeletesTheStage)
{
    endpoints.script(Endpoint::Reset, Fault::Fail, 409);
    const QString failure = test::failureOf(reset());
    EXPECT_TRUE(failure.contains(QStringLiteral("409"))) << failure.toStdString();
    EXPECT_FALSE(stage().has_value());
    EXPECT_EQ(served().accountKey, oldAccountKey);
    EXPECT_TRUE(store->values.isEmpty());
}

TEST_F(LostIdentityTest, AStageThatDoesNotReadBackStopsTheResetBeforeItIsSent)
{
    const struct {
        const char* name;
        bool drop;
    } cases[] = {{"writes dropped", true}, {"write refused", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->dropWrites = c.drop;
        store->failWhen = [drop = c.drop](SecureStoreOperation operation, const QString& key) {
            return !drop && operation == SecureStoreOperation::Write && key == Service::identityResetStageKey(kUser);
        };
        const QString failure = test::failureOf(reset());
        if (c.drop) {
            EXPECT_EQ(failure, failureCode("e2ee_secure_storage_persistence_failed"));
        } else {
            EXPECT_TRUE(failure.contains(QStringLiteral("Secure store"))) << failure.toStdString();
        }
        EXPECT_EQ(endpoints.requests(Endpoint::Reset), 0);
        EXPECT_FALSE(stage().has_value());
    }
}

// A write of the local commit fails after the service took the reset.
struct CommitStep {
    const char* name;
    SecureStoreOperation operation;
    QString (*key)(const ChatE2EEV4Boundary&);
};

const CommitStep kCommitSteps[] = {
    {"Identity", SecureStoreOperation::Write, [](const ChatE2EEV4Boundary& b) { return Service::accountKey(b.userId); }},
    {"SessionDevice", SecureStoreOperation::Write, [](const ChatE2EEV4Boundary& b) { return Service::deviceKey(b); }},
    {"StableDevice", SecureStoreOperation::Write,
     [](const ChatE2EEV4Boundary& b) { return Service::stableDeviceKey(b.userId); }},
    {"PendingCode", SecureStoreOperation::Write,
     [](const ChatE2EEV4Boundary& b) { return Service::recoveryPendingKey(b); }},
    {"ReadBack", SecureStoreOperation::Read, [](const ChatE2EEV4Boundary& b) { return Service::accountKey(b.userId); }},
    {"StageDeletion", SecureStoreOperation::Remove,
     [](const ChatE2EEV4Boundary& b) { return Service::identityResetStageKey(b.userId); }},
};

class ResetCommitTest : public LostIdentityTest, public ::testing::WithParamInterface<CommitStep> {};

TEST_P(ResetCommitTest, TheNextRunCompletesTheCommit)
{
    const CommitStep step = GetParam();
    const QString failingKey = step.key(boundary());
    store->failWhen = [step, failingKey](SecureStoreOperation operation, const QString& key) {
        return operation == step.operation && key == failingKey;
    };
    const QString failure = test::failureOf(reset());
    EXPECT_TRUE(failure.contains(QStringLiteral("Secure store"))) << failure.toStdString();
    ASSERT_EQ(served().resets.size(), 1);
    ASSERT_TRUE(stage().has_value());
    const QString code = stagedCode();
    store->failWhen = nullptr;
    const ChatE2EEV4ReadyResult result = ready();
    expectCommitted(result, code);
    EXPECT_EQ(result.deviceId, served().resets.first().value(u"device_id").toString());
}

INSTANTIATE_TEST_SUITE_P(CommitSteps, ResetCommitTest, ::testing::ValuesIn(kCommitSteps),
                         [](const ::testing::TestParamInfo<CommitStep>& info) { return std::string(info.param.name); });

// ---- stages the next run cannot use ----

struct UnusableStage {
    const char* name;
    // Built from the registered identity and device.
    QString (*text)(const Ed25519KeyPair& identity, const ChatDeviceKeyMaterial& device, RandomSource& random);
    QString failure;
};

QString withMember(QString text, const char* key, const JsonValue& value)
{
    JsonObject stage = parseJson(text.toUtf8()).toObject();
    stage.insert(QString::fromLatin1(key), value);
    return writeJsonString(stage);
}

const UnusableStage kUnusableStages[] = {
    {"NotJson", [](const Ed25519KeyPair&, const ChatDeviceKeyMaterial&, RandomSource&) {
         return QStringLiteral("{\"version\":1,");
     },
     failureCode("invalid_e2ee_reset_stage")},
    {"NotAnObject", [](const Ed25519KeyPair&, const ChatDeviceKeyMaterial&, RandomSource&) {
         return QStringLiteral("[1]");
     },
     failureCode("invalid_e2ee_reset_stage")},
    {"AnotherVersion",
     [](const Ed25519KeyPair& identity, const ChatDeviceKeyMaterial& device, RandomSource&) {
         return withMember(ChatE2EEV4ResetStage::text(kUser, identity, device, QStringLiteral("C")), "version", 2);
     },
     failureCode("invalid_e2ee_reset_stage")},
    {"AnotherUser",
     [](const Ed25519KeyPair& identity, const ChatDeviceKeyMaterial& device, RandomSource&) {
         return ChatE2EEV4ResetStage::text(kUser + 1, identity, device, QStringLiteral("C"));
     },
     failureCode("invalid_e2ee_reset_stage")},
    {"UserAsText",
     [](const Ed25519KeyPair& identity, const ChatDeviceKeyMaterial& device, RandomSource&) {
         return withMember(ChatE2EEV4ResetStage::text(kUser, identity, device, QStringLiteral("C")), "user_id",
                           QStringLiteral("7"));
     },
     failureCode("invalid_e2ee_reset_stage")},
    {"KeysThatDisagree",
     [](const Ed25519KeyPair&, const ChatDeviceKeyMaterial& device, RandomSource& random) {
         return ChatE2EEV4ResetStage::text(kUser, Ed25519KeyPair::generate(random), device, QStringLiteral("C"));
     },
     failureCode("invalid_e2ee_reset_stage")},
    {"EmptyCode",
     [](const Ed25519KeyPair& identity, const ChatDeviceKeyMaterial& device, RandomSource&) {
         return ChatE2EEV4ResetStage::text(kUser, identity, device, QStringLiteral("  "));
     },
     failureCode("invalid_e2ee_reset_stage")},
    {"UnreadableAccount",
     [](const Ed25519KeyPair& identity, const ChatDeviceKeyMaterial& device, RandomSource&) {
         return withMember(ChatE2EEV4ResetStage::text(kUser, identity, device, QStringLiteral("C")), "account",
                           JsonObject{{QStringLiteral("private_key"), QStringLiteral("AAAA")},
                                      {QStringLiteral("public_key"), QStringLiteral("AAAA")}});
     },
     failureCode("invalid_local_account_identity")},
};

class UnusableStageTest : public DeviceReadinessTest, public ::testing::WithParamInterface<UnusableStage> {};

TEST_P(UnusableStageTest, FailsOneRunAndIsDeleted)
{
    const ChatE2EEV4ReadyResult first = ready();
    // A stage of the very identity and device the service shows registered,
    // so only its own fault can stop it.
    const ChatDeviceKeyMaterial device = ChatDeviceKeyMaterial::fromJson(
        parseJson(stored(Service::deviceKey(boundary()))->toUtf8()).toObject());
    const Ed25519KeyPair identity = Service::accountIdentityFromJson(
        parseJson(stored(Service::accountKey(kUser))->toUtf8()).toObject());
    store->values.insert(Service::identityResetStageKey(kUser), GetParam().text(identity, device, random));
    EXPECT_EQ(readyFailure(), GetParam().failure);
    EXPECT_FALSE(stored(Service::identityResetStageKey(kUser)).has_value());
    EXPECT_EQ(ready(), first);
}

INSTANTIATE_TEST_SUITE_P(UnusableStages, UnusableStageTest, ::testing::ValuesIn(kUnusableStages),
                         [](const ::testing::TestParamInfo<UnusableStage>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LostIdentityTest, AStageThatCannotBeReadFromTheStoreIsKept)
{
    endpoints.script(Endpoint::Reset, Fault::Fail);
    endpoints.script(Endpoint::Status, Fault::Fail);
    static_cast<void>(test::failureOf(reset()));
    const std::optional<QString> kept = stage();
    ASSERT_TRUE(kept.has_value());
    store->failWhen = [](SecureStoreOperation operation, const QString& key) {
        return operation == SecureStoreOperation::Read && key == Service::identityResetStageKey(kUser);
    };
    EXPECT_TRUE(readyFailure().contains(QStringLiteral("Secure store"))) << readyFailure().toStdString();
    EXPECT_EQ(stage(), kept);
    store->failWhen = nullptr;
    EXPECT_TRUE(ready().recoveryRequired);
    EXPECT_FALSE(stage().has_value());
}

// ---- recovery ----

TEST_F(LostIdentityTest, RecoveryRestoresTheIdentityAndRegistersANewDevice)
{
    const ChatE2EEV4ReadyResult result =
        blockingWait(service->recoverDevice(isCurrent(), firstCode, QStringLiteral("session-a"), kUser));
    EXPECT_TRUE(result.ready);
    EXPECT_FALSE(result.recoveryRequired);
    EXPECT_FALSE(result.recoveryCode.has_value());
    EXPECT_NE(result.deviceId, firstDevice);
    EXPECT_EQ(storedAccountKey(), oldAccountKey);
    EXPECT_EQ(served().accountKey, oldAccountKey);
    EXPECT_EQ(served().device->id, result.deviceId);
    EXPECT_TRUE(served().registrations.last().value(u"recovery").toObject().isEmpty());
}

TEST_F(LostIdentityTest, RecoveryDropsEveryOldDeviceRecordOfTheUser)
{
    // Records of this session and of an older one, made under another identity.
    served().registered = false;
    const ChatDeviceKeyMaterial old = newDevice();
    const QString oldSession = Service::sessionDevicesPrefix(kUser) + QStringLiteral("older-session");
    for (const QString& key : {Service::deviceKey(boundary()), Service::stableDeviceKey(kUser), oldSession}) {
        store->values.insert(key, recordOf(old));
    }
    ASSERT_TRUE(ready().recoveryRequired);
    const ChatE2EEV4ReadyResult result =
        blockingWait(service->recoverDevice(isCurrent(), firstCode, QStringLiteral("session-a"), kUser));
    EXPECT_TRUE(result.ready);
    EXPECT_NE(result.deviceId, old.deviceId());
    EXPECT_FALSE(store->values.contains(oldSession));
    EXPECT_EQ(storedDeviceId(), result.deviceId);
    EXPECT_EQ(served().device->id, result.deviceId);
}

TEST_F(LostIdentityTest, ACodeOfAnotherAccountStoresNothing)
{
    SeededRandom other(99);
    const QString code = ChatRecoveryService::formatSecret(ChatRecoveryService(other).generateSecret().bytes().view());
    const QString failure =
        test::failureOf(service->recoverDevice(isCurrent(), code, QStringLiteral("session-a"), kUser));
    EXPECT_TRUE(failure.contains(QStringLiteral("invalid recovery code or envelope"))) << failure.toStdString();
    EXPECT_EQ(storeWrites(), 0);
    EXPECT_TRUE(store->values.isEmpty());
}

TEST_F(LostIdentityTest, OddRecoveryAnswersStoreNothing)
{
    const QString path = QStringLiteral("/api") + test::FakeE2eeEndpoints::kRecovery;
    const QByteArray key = served().accountKey.toUtf8();
    const QByteArray envelope = writeJson(served().recoveryEnvelope);
    const struct {
        const char* name;
        QByteArray body;
        const char* failure;
    } cases[] = {
        // The envelope's reader refuses a published key that is no key.
        {"no public key", R"({"recovery":)" + envelope + "}", "invalid base64url"},
        {"public key as number", R"({"account_identity_public_key":5,"recovery":)" + envelope + "}",
         "invalid base64url"},
        {"public key of another account",
         R"({"account_identity_public_key":")" + b64(Ed25519KeyPair::generate(random).publicKey()).toUtf8()
             + R"(","recovery":)" + envelope + "}",
         "invalid recovery envelope signature"},
        {"recovery as text", R"({"account_identity_public_key":")" + key + R"(","recovery":"x"})",
         "unsupported recovery envelope"},
        {"recovery missing", R"({"account_identity_public_key":")" + key + R"("})", "unsupported recovery envelope"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.enqueue("GET", path, test::ScriptedResponse::json(200, c.body));
        const QString failure =
            test::failureOf(service->recoverDevice(isCurrent(), firstCode, QStringLiteral("session-a"), kUser));
        EXPECT_TRUE(failure.contains(QString::fromLatin1(c.failure))) << failure.toStdString();
        EXPECT_TRUE(store->values.isEmpty());
    }
    // A typing mistake fails after the request, before any key work.
    const QString typo = QString(firstCode).replace(0, 1, firstCode.at(0) == u'A' ? u'B' : u'A');
    const QString failure =
        test::failureOf(service->recoverDevice(isCurrent(), typo, QStringLiteral("session-a"), kUser));
    EXPECT_TRUE(failure.contains(QStringLiteral("recovery code"))) << failure.toStdString();
    EXPECT_TRUE(store->values.isEmpty());
}

TEST_F(DeviceReadinessTest, ConfirmingTheCodeTwiceIsHarmless)
{
    ASSERT_TRUE(ready().recoveryCode.has_value());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(test::failureOf(service->confirmRecoveryCodeSaved(QStringLiteral("session-a"), kUser)),
                  QStringLiteral("no failure"));
    }
    EXPECT_TRUE(pendingCode().isEmpty());
    EXPECT_FALSE(ready().recoveryCode.has_value());
}

TEST_F(DeviceReadinessTest, APendingCodeOfOneSessionIsNotShownUnderANewSession)
{
    const ChatE2EEV4ReadyResult first = ready();
    ASSERT_TRUE(first.recoveryCode.has_value());
    const ChatE2EEV4ReadyResult later = ready(QStringLiteral("session-b"));
    EXPECT_TRUE(later.ready);
    EXPECT_EQ(later.deviceId, first.deviceId);
    EXPECT_FALSE(later.recoveryCode.has_value());
    EXPECT_EQ(ready().recoveryCode, first.recoveryCode);
}

} // namespace
} // namespace vesk
