// The encryption service's secure-store layout: the key scheme, the device
// record with its fallbacks, the account identity record, the boundary, and
// the strict readers the service shares.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/json/json_writer.h"
#include "core/util/sha256.h"
#include "tests/core/crypto/crypto_test_support.h"
#include "tests/core/crypto/e2ee_test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace vesk {
namespace {

using test::AccountSwitch;
using test::E2eeServiceFixture;
using test::failureOf;
using test::failureText;
using Service = ChatE2EEV4Service;

const QString kStale = QStringLiteral("ChatE2EEV4Exception: stale_auth_context");

// ---- key scheme ----

TEST(E2eeKeyScheme, ShortHashIsTheFirst32HexDigitsOfSha256)
{
    EXPECT_EQ(Service::shortHash(u"abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223"));
    EXPECT_EQ(Service::shortHash(u"\u0441\u0435\u0441\u0441\u0438\u044f"), sha256Hex(u"\u0441\u0435\u0441\u0441\u0438\u044f").left(32));
    EXPECT_EQ(Service::shortHash(u""), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb924"));
}

TEST(E2eeKeyScheme, KeysAreThePrefixTheKindAndTheUserPart)
{
    const Service::Boundary boundary{7, QStringLiteral("session-a"), [] { return true; }};
    const QString h = Service::shortHash(u"session-a");
    const QString p = QStringLiteral("vesk_chat_e2ee_v4");
    const struct {
        QString key;
        QString expected;
    } cases[] = {
        {Service::scope(boundary), QStringLiteral("7:") + h},
        {Service::deviceKey(boundary), p + QStringLiteral(":device:7:") + h},
        {Service::stableDeviceKey(7), p + QStringLiteral(":device-stable:7")},
        {Service::sessionDevicesPrefix(7), p + QStringLiteral(":device:7:")},
        {Service::accountKey(7), p + QStringLiteral(":account:7")},
        {Service::recoveryPendingKey(boundary), p + QStringLiteral(":recovery-pending:7:") + h},
        {Service::transparencyCheckpointKey(boundary), p + QStringLiteral(":transparency:7")},
        {Service::peerKey(7, 12), p + QStringLiteral(":peer:7:12")},
        {Service::verifiedPeerKey(7, 12), p + QStringLiteral(":verified:7:12")},
        {Service::remoteSigningKeyKey(boundary, u"dev-1"),
         p + QStringLiteral(":remote-signing-stable:7:") + Service::shortHash(u"dev-1")},
        {Service::ratchetIndexKey(7), p + QStringLiteral(":ratchet-index-stable:7")},
        {Service::ratchetSessionKey(7, u"r1"), p + QStringLiteral(":ratchet-stable:7:") + Service::shortHash(u"r1")},
        {Service::ratchetRejectedKey(7, u"r1"), p + QStringLiteral(":ratchet-rejected:7:") + Service::shortHash(u"r1")},
        {Service::localPlaintextKey(7, u"m1"), p + QStringLiteral(":local-stable:7:") + Service::shortHash(u"m1")},
        {Service::pendingBundleKey(7, u"m1"), p + QStringLiteral(":pending-stable:7:") + Service::shortHash(u"m1")},
        {Service::groupSenderKey(7, u"g1"), p + QStringLiteral(":group-sender-stable:7:") + Service::shortHash(u"g1")},
        {Service::identityResetStageKey(7), p + QStringLiteral(":identity-reset-stage:7")},
        {Service::legacyCopiesPrefix(QLatin1StringView(":ratchet:"), 7), p + QStringLiteral(":ratchet:7:")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.key, c.expected);
    }
}

TEST(E2eeKeyScheme, TwoSessionsOfOneUserDifferOnlyInTheHashOfDeviceAndRecoveryPendingKeys)
{
    const Service::Boundary a{7, QStringLiteral("session-a"), [] { return true; }};
    const Service::Boundary b{7, QStringLiteral("session-b"), [] { return true; }};
    const auto allKeys = [](const Service::Boundary& boundary) {
        const qint64 u = boundary.userId;
        return QStringList{
            Service::deviceKey(boundary), Service::recoveryPendingKey(boundary), Service::stableDeviceKey(u),
            Service::accountKey(u), Service::transparencyCheckpointKey(boundary), Service::peerKey(u, 9),
            Service::verifiedPeerKey(u, 9), Service::remoteSigningKeyKey(boundary, u"d"), Service::ratchetIndexKey(u),
            Service::ratchetSessionKey(u, u"s"), Service::ratchetRejectedKey(u, u"s"), Service::localPlaintextKey(u, u"m"),
            Service::pendingBundleKey(u, u"m"), Service::groupSenderKey(u, u"g"), Service::identityResetStageKey(u),
        };
    };
    const QStringList keysA = allKeys(a);
    const QStringList keysB = allKeys(b);
    const QString hashA = Service::shortHash(u"session-a");
    const QString hashB = Service::shortHash(u"session-b");
    for (qsizetype i = 0; i < keysA.size(); ++i) {
        if (i < 2) {
            EXPECT_NE(keysA[i], keysB[i]);
            EXPECT_TRUE(keysA[i].endsWith(hashA));
            EXPECT_EQ(QString(keysA[i]).replace(hashA, hashB), keysB[i]);
        } else {
            EXPECT_EQ(keysA[i], keysB[i]) << keysA[i].toStdString();
        }
    }
}

// ---- strict base64url and the small readers ----

TEST(E2eeValues, B64decodeAcceptsOnlyWhatB64Writes)
{
    const QByteArray bytes = QByteArray::fromHex("fbff01");
    const QString text = b64(bytes); // "-_8B"
    ASSERT_EQ(text, QStringLiteral("-_8B"));
    const struct {
        JsonValue input;
        bool accepted;
    } cases[] = {
        {JsonValue(text), true},
        {JsonValue(QStringLiteral("  ") + text + QStringLiteral("\n\t")), true},
        {JsonValue(b64(QByteArray("ab"))), true},                // "YWI": two bytes, no padding
        {JsonValue(b64(QByteArray("ab")) + QStringLiteral("=")), false},
        {JsonValue(QStringLiteral("+/8B")), false},              // the standard alphabet
        {JsonValue(QStringLiteral("-_9")), false},               // ends with spare bits set
        {JsonValue(QStringLiteral("YWJ")), false},               // "YWI" with spare bits set
        {JsonValue(QStringLiteral("Y")), false},                 // length 1 modulo 4
        {JsonValue(QStringLiteral("")), false},
        {JsonValue(QStringLiteral("   ")), false},
        {JsonValue(), false},
        {JsonValue(QStringLiteral("YW I")), false},
    };
    for (const auto& c : cases) {
        const QString failure = failureText([&] { static_cast<void>(e2ee::b64decode(c.input)); });
        if (c.accepted) {
            EXPECT_EQ(failure, QStringLiteral("no failure")) << writeJsonString(c.input).toStdString();
        } else {
            EXPECT_EQ(failure, QStringLiteral("FormatException: invalid base64url"))
                << writeJsonString(c.input).toStdString();
        }
    }
    EXPECT_EQ(e2ee::b64decode(JsonValue(QStringLiteral(" -_8B "))), bytes);
}

TEST(E2eeValues, MapAndDateReadTolerantly)
{
    const JsonObject object{{QStringLiteral("a"), 1}};
    EXPECT_EQ(e2ee::map(JsonValue(object)), object);
    EXPECT_TRUE(e2ee::map(JsonValue(QStringLiteral("{}"))).isEmpty());
    EXPECT_TRUE(e2ee::map(JsonValue()).isEmpty());
    const std::optional<QDateTime> parsed = e2ee::date(JsonValue(QStringLiteral(" 2024-06-01T12:00:00Z ")));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->toUTC(), QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(parsed->timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(e2ee::date(JsonValue(QStringLiteral("yesterday"))).has_value());
    EXPECT_FALSE(e2ee::date(JsonValue(QStringLiteral("  "))).has_value());
    EXPECT_FALSE(e2ee::date(JsonValue()).has_value());
}

// ---- the device record ----

class E2eeDeviceRecordTest : public ::testing::Test, protected E2eeServiceFixture {
protected:
    Service::Boundary sessionA = account.boundary(7, QStringLiteral("session-a"));

    std::optional<ChatDeviceKeyMaterial> read() { return blockingWait(service->readDevice(sessionA)); }
    [[nodiscard]] int writes() const
    {
        return int(std::count_if(store->calls.begin(), store->calls.end(),
                                 [](const auto& call) { return call.operation == SecureStoreOperation::Write; }));
    }
};

TEST_F(E2eeDeviceRecordTest, WrittenRecordReadsBackAndTheCommonPathWritesNothing)
{
    const ChatDeviceKeyMaterial device = newDevice();
    blockingWait(service->writeDevice(sessionA, device));
    const QString record = recordOf(device);
    EXPECT_EQ(store->values.value(Service::deviceKey(sessionA)), record);
    EXPECT_EQ(store->values.value(Service::stableDeviceKey(7)), record);
    store->calls.clear();
    const std::optional<ChatDeviceKeyMaterial> read = this->read();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->deviceId(), device.deviceId());
    EXPECT_EQ(recordOf(*read), record);
    EXPECT_EQ(writes(), 0);
}

TEST_F(E2eeDeviceRecordTest, FallsBackInOrderAndLeavesBothEntriesHoldingTheRecord)
{
    const ChatDeviceKeyMaterial own = newDevice();
    const ChatDeviceKeyMaterial otherSession = newDevice();
    const ChatDeviceKeyMaterial otherUser = newDevice();
    const QString stableKey = Service::stableDeviceKey(7);
    const QString sessionKey = Service::deviceKey(sessionA);
    const QString otherSessionKey = Service::deviceKey(account.boundary(7, QStringLiteral("session-b")));
    const QString otherUserKey = Service::deviceKey(account.boundary(71, QStringLiteral("session-a")));
    const struct {
        const char* name;
        QHash<QString, QString> entries;
        std::optional<QString> expected;
    } cases[] = {
        {"the stable entry alone", {{stableKey, recordOf(own)}}, recordOf(own)},
        {"an empty session entry and the stable one", {{sessionKey, QString()}, {stableKey, recordOf(own)}}, recordOf(own)},
        {"another session of the user", {{otherSessionKey, recordOf(otherSession)}}, recordOf(otherSession)},
        {"another user only", {{otherUserKey, recordOf(otherUser)}}, std::nullopt},
        {"another user and an empty session of ours",
         {{otherUserKey, recordOf(otherUser)}, {otherSessionKey, QString()}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        store->values = c.entries;
        store->calls.clear();
        const std::optional<ChatDeviceKeyMaterial> read = this->read();
        EXPECT_EQ(read.has_value(), c.expected.has_value()) << c.name;
        if (read && c.expected) {
            EXPECT_EQ(recordOf(*read), *c.expected) << c.name;
            EXPECT_EQ(store->values.value(sessionKey), *c.expected) << c.name;
            EXPECT_EQ(store->values.value(stableKey), *c.expected) << c.name;
        } else {
            EXPECT_EQ(store->values, c.entries) << c.name;
        }
        // Another session's scan reads only this user's session records.
        for (const auto& call : store->calls) {
            EXPECT_NE(call.operation, SecureStoreOperation::ReadAll) << c.name;
            if (call.operation == SecureStoreOperation::ReadAllWithPrefix) {
                EXPECT_EQ(call.key, Service::sessionDevicesPrefix(7)) << c.name;
            }
        }
    }
}

TEST_F(E2eeDeviceRecordTest, AnEntryAlreadyHoldingTheRecordIsNotWrittenAgain)
{
    const ChatDeviceKeyMaterial own = newDevice();
    store->values.insert(Service::stableDeviceKey(7), recordOf(own));
    static_cast<void>(read());
    EXPECT_EQ(writes(), 1); // the session entry only
    store->calls.clear();
    static_cast<void>(read());
    EXPECT_EQ(writes(), 0);
    // A session entry that differs from the stable copy wins and is copied.
    const ChatDeviceKeyMaterial newer = newDevice();
    store->values.insert(Service::deviceKey(sessionA), recordOf(newer));
    store->calls.clear();
    EXPECT_EQ(read()->deviceId(), newer.deviceId());
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(store->values.value(Service::stableDeviceKey(7)), recordOf(newer));
}

TEST_F(E2eeDeviceRecordTest, AnUnreadableRecordFailsTheReadAndNothingIsDeletedOrWritten)
{
    const ChatDeviceKeyMaterial own = newDevice();
    QString damaged = recordOf(own);
    damaged.replace(QStringLiteral("\"version\":4"), QStringLiteral("\"version\":3"));
    const struct {
        const char* name;
        QString text;
        QString failure;
    } cases[] = {
        {"not JSON", QStringLiteral("{\"device_id\":"), QString()},
        {"a list", QStringLiteral("[1,2]"), QStringLiteral("FormatException: stored record is not a JSON object")},
        {"another version", damaged, QStringLiteral("FormatException: unsupported device key material")},
    };
    for (const auto& c : cases) {
        const QHash<QString, QString> entries{{Service::deviceKey(account.boundary(7, QStringLiteral("other"))), c.text}};
        store->values = entries;
        store->calls.clear();
        const QString failure = failureOf(service->readDevice(sessionA));
        EXPECT_TRUE(failure.startsWith(QStringLiteral("FormatException"))) << c.name << failure.toStdString();
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(failure, c.failure) << c.name;
        }
        EXPECT_EQ(store->values, entries) << c.name;
        EXPECT_EQ(writes(), 0) << c.name;
    }
}

TEST_F(E2eeDeviceRecordTest, RequireDeviceFailsWithoutARecordAndRequireDeviceIdGivesTheId)
{
    EXPECT_EQ(failureOf(service->requireDevice(sessionA)), QStringLiteral("ChatE2EEV4Exception: e2ee_v4_device_not_ready"));
    const ChatDeviceKeyMaterial own = newDevice();
    blockingWait(service->writeDevice(sessionA, own));
    EXPECT_EQ(blockingWait(service->requireDeviceId(sessionA)), own.deviceId());
}

TEST_F(E2eeDeviceRecordTest, AStaleBoundaryFailsBeforeAnyStoreCall)
{
    const ChatDeviceKeyMaterial own = newDevice();
    AccountSwitch signedOut;
    signedOut.signOut();
    const struct {
        const char* name;
        Service::Boundary boundary;
    } cases[] = {
        {"user id 0", account.boundary(0, QStringLiteral("session-a"))},
        {"a negative user id", account.boundary(-3, QStringLiteral("session-a"))},
        {"a session of spaces", account.boundary(7, QStringLiteral("   "))},
        {"an empty session", account.boundary(7, QString())},
        {"an account that is gone", signedOut.boundary(7, QStringLiteral("session-a"))},
        {"no callback", Service::Boundary{7, QStringLiteral("session-a"), {}}},
    };
    for (const auto& c : cases) {
        store->calls.clear();
        EXPECT_EQ(failureOf(service->readDevice(c.boundary)), kStale) << c.name;
        EXPECT_EQ(failureOf(service->writeDevice(c.boundary, own)), kStale) << c.name;
        EXPECT_EQ(failureOf(service->requireDevice(c.boundary)), kStale) << c.name;
        EXPECT_EQ(failureOf(service->requireDeviceId(c.boundary)), kStale) << c.name;
        EXPECT_EQ(failureOf(service->transport().getJson(QStringLiteral("/messages/e2ee/v4/devices/me/"), c.boundary)),
                  kStale)
            << c.name;
        EXPECT_EQ(failureOf(service->transport().postJson(QStringLiteral("/messages/e2ee/v4/devices/me/"), JsonObject(),
                                                          c.boundary)),
                  kStale)
            << c.name;
        EXPECT_TRUE(store->calls.isEmpty()) << c.name;
    }
}

TEST_F(E2eeDeviceRecordTest, ASwitchDuringTheReadStopsItAndWritesNothingAfter)
{
    const ChatDeviceKeyMaterial own = newDevice();
    store->values.insert(Service::stableDeviceKey(7), recordOf(own));
    // The first read answers after the account changed.
    store->failWhen = [this](SecureStoreOperation, const QString&) {
        account.signOut();
        return false;
    };
    EXPECT_EQ(failureOf(service->readDevice(sessionA)), kStale);
    EXPECT_EQ(store->calls.size(), 1);
    EXPECT_FALSE(store->values.contains(Service::deviceKey(sessionA)));
}

// ---- the account identity record ----

class E2eeAccountIdentityTest : public ::testing::Test, protected E2eeServiceFixture {};

TEST_F(E2eeAccountIdentityTest, WritesPrivateThenPublicAndReadsTheSamePair)
{
    const Ed25519KeyPair identity = Ed25519KeyPair::generate(random);
    blockingWait(service->writeAccountIdentity(7, identity));
    const QString record = store->values.value(Service::accountKey(7));
    EXPECT_EQ(record, QStringLiteral("{\"private_key\":\"%1\",\"public_key\":\"%2\"}")
                          .arg(b64(identity.seed().view().toByteArray()), b64(identity.publicKey())));
    const std::optional<Ed25519KeyPair> read = blockingWait(service->readAccountIdentity(7));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->publicKey(), identity.publicKey());
    EXPECT_EQ(read->seed().view(), identity.seed().view());
    // Another user has none; an empty entry is none too.
    EXPECT_FALSE(blockingWait(service->readAccountIdentity(8)).has_value());
    store->values.insert(Service::accountKey(9), QString());
    EXPECT_FALSE(blockingWait(service->readAccountIdentity(9)).has_value());
}

TEST_F(E2eeAccountIdentityTest, ADestroyedPairIsNotWritten)
{
    Ed25519KeyPair identity = Ed25519KeyPair::generate(random);
    identity.destroy();
    EXPECT_EQ(failureOf(service->writeAccountIdentity(7, identity)), QStringLiteral("Bad state: Key pair has been destroyed"));
    EXPECT_TRUE(store->values.isEmpty());
}

TEST_F(E2eeAccountIdentityTest, RecordsThatDoNotReadFailWithTheirError)
{
    const Ed25519KeyPair identity = Ed25519KeyPair::generate(random);
    const QString seed = b64(identity.seed().view().toByteArray());
    const QString publicKey = b64(identity.publicKey());
    const QString invalid = QStringLiteral("ChatE2EEV4Exception: invalid_local_account_identity");
    const QString base64 = QStringLiteral("FormatException: invalid base64url");
    const struct {
        const char* name;
        JsonObject record;
        QString failure;
    } cases[] = {
        {"a 31-byte public key",
         {{QStringLiteral("private_key"), seed}, {QStringLiteral("public_key"), b64(QByteArray(31, 1))}}, invalid},
        {"a 33-byte private key",
         {{QStringLiteral("private_key"), b64(QByteArray(33, 1))}, {QStringLiteral("public_key"), publicKey}}, invalid},
        {"a padded private key",
         {{QStringLiteral("private_key"), seed + QStringLiteral("=")}, {QStringLiteral("public_key"), publicKey}}, base64},
        {"no private key", {{QStringLiteral("public_key"), publicKey}}, base64},
        {"a number", {{QStringLiteral("private_key"), 5}, {QStringLiteral("public_key"), publicKey}}, base64},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureText([&] { static_cast<void>(Service::accountIdentityFromJson(c.record)); }), c.failure) << c.name;
        store->values.insert(Service::accountKey(7), writeJsonString(c.record));
        EXPECT_EQ(failureOf(service->readAccountIdentity(7)), c.failure) << c.name;
    }
    // The public half is the private key's own: a record's other public key
    // is not taken over.
    const JsonObject mismatched{{QStringLiteral("private_key"), seed}, {QStringLiteral("public_key"), b64(QByteArray(32, 7))}};
    EXPECT_EQ(Service::accountIdentityFromJson(mismatched).publicKey(), identity.publicKey());
}

TEST_F(E2eeAccountIdentityTest, RecordsMatchTheReferencesTextBothWays)
{
    for (quint64 seedNumber : {1u, 2u, 3u}) {
        SeededRandom seeds(seedNumber);
        const QByteArray seed = seeds.bytes(32);
        const QString theirs = test::askCryptoReference(JsonObject{
                                   {QStringLiteral("op"), QStringLiteral("account_identity_record")},
                                   {QStringLiteral("seed_hex"), QString::fromLatin1(seed.toHex())}})
                                   .value(u"record_text")
                                   .toString();
        const Ed25519KeyPair identity = Ed25519KeyPair::fromSeed(seed);
        blockingWait(service->writeAccountIdentity(7, identity));
        EXPECT_EQ(store->values.value(Service::accountKey(7)), theirs);
        store->values.insert(Service::accountKey(8), theirs);
        const std::optional<Ed25519KeyPair> read = blockingWait(service->readAccountIdentity(8));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->publicKey(), identity.publicKey());
    }
}

} // namespace
} // namespace vesk
