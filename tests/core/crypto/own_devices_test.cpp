// The own account's device list and the revocation of another device,
// against the fake's status and revocation endpoints.
#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "tests/core/crypto/direct_messages_fixture.h"

namespace vesk::test {
namespace {

class OwnDevicesTest : public DirectMessagesTest {
public:
    QList<ChatE2EEV4DeviceInfo> list() { return blockingWait(a1->service->ownDevices(a1->isCurrent(), a1->session, kUserA)); }
    QString revoke(const QString& id)
    {
        return failureOf(a1->service->revokeOwnDevice(a1->isCurrent(), a1->session, id, kUserA));
    }
    [[nodiscard]] QByteArray status(const JsonValue& devices, const QString& deviceId = {},
                                    const QString& accountKey = {})
    {
        return writeJson(JsonObject{
            {QStringLiteral("device"),
             JsonObject{{QStringLiteral("id"), deviceId.isEmpty() ? a1->deviceId : deviceId}}},
            {QStringLiteral("account"),
             JsonObject{{QStringLiteral("account_identity_public_key"),
                         accountKey.isEmpty() ? endpoints.user(kUserA).accountKey : accountKey}}},
            {QStringLiteral("devices"), devices},
        });
    }
    JsonObject index() const
    {
        return parseJson(a1->store->values.value(ChatE2EEV4Service::ratchetIndexKey(kUserA)).toUtf8()).toObject();
    }
};

TEST_F(OwnDevicesTest, TheListKeepsTheServicesOrderAndSkipsWhatIsNoDevice)
{
    endpoints.answerNextStatusWith(status(JsonValue(JsonArray{
        7,
        QStringLiteral("device"),
        JsonObject{},
        JsonObject{{QStringLiteral("id"), QStringLiteral("d-1")},
                   {QStringLiteral("device_label"), QStringLiteral("Ноутбук")},
                   {QStringLiteral("platform"), QStringLiteral("windows")},
                   {QStringLiteral("is_current"), true},
                   {QStringLiteral("last_seen_at"), QStringLiteral("2024-06-01T10:00:00Z")},
                   {QStringLiteral("device_fingerprint"), QStringLiteral("ff")}},
        JsonObject{{QStringLiteral("id"), QStringLiteral("d-2")},
                   {QStringLiteral("is_current"), QStringLiteral("true")},
                   {QStringLiteral("last_seen_at"), QStringLiteral("вчера")},
                   {QStringLiteral("revoked_at"), QStringLiteral("2024-06-02T10:00:00Z")}},
    })));
    const QList<ChatE2EEV4DeviceInfo> devices = list();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].id, u"d-1");
    EXPECT_EQ(devices[0].deviceLabel, u"Ноутбук");
    EXPECT_EQ(devices[0].platform, u"windows");
    EXPECT_TRUE(devices[0].isCurrent);
    ASSERT_TRUE(devices[0].lastSeenAt);
    EXPECT_EQ(devices[0].lastSeenAt->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(devices[0].lastSeenAt->toUTC(), QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC));
    EXPECT_FALSE(devices[0].revokedAt);
    EXPECT_EQ(devices[1].id, u"d-2");
    EXPECT_FALSE(devices[1].isCurrent) << "the text true is not true";
    EXPECT_FALSE(devices[1].lastSeenAt);
    EXPECT_TRUE(devices[1].revokedAt);
    EXPECT_TRUE(devices[1].deviceLabel.isEmpty());
}

TEST_F(OwnDevicesTest, TheListNeedsThisDeviceAndThisAccount)
{
    endpoints.answerNextStatusWith(status(JsonValue(JsonArray()), QStringLiteral("another-device")));
    EXPECT_EQ(failureOf(a1->service->ownDevices(a1->isCurrent(), a1->session, kUserA)),
              QStringLiteral("ChatE2EEV4Exception: local_device_binding_mismatch"));
    endpoints.answerNextStatusWith(status(JsonValue(JsonArray()), {}, b64(QByteArray(32, 'k'))));
    EXPECT_EQ(failureOf(a1->service->ownDevices(a1->isCurrent(), a1->session, kUserA)),
              QStringLiteral("ChatE2EEV4Exception: own_account_identity_mismatch"));
    endpoints.answerNextStatusWith(status(JsonValue(QStringLiteral("not a list"))));
    EXPECT_TRUE(list().isEmpty());
}

TEST_F(OwnDevicesTest, ThisDeviceCannotBeRevoked)
{
    for (const QString& id : {QStringLiteral("  ") + a1->deviceId + QStringLiteral(" "), QStringLiteral("   ")}) {
        EXPECT_EQ(revoke(id), QStringLiteral("ChatE2EEV4Exception: cannot_revoke_current_e2ee_device"));
    }
    EXPECT_EQ(endpoints.requests(FakeE2eeEndpoints::Endpoint::Revoke), 0) << "nothing was sent";
}

TEST_F(OwnDevicesTest, ARevocationIsSignedAndForgetsOnlyThatDevicesSession)
{
    const JsonObject body = send(*a1, kUserB, QStringLiteral("m-1"), QStringLiteral("до отзыва"));
    const QString a2Session = index().value(a2->deviceId).toString();
    const QString b1Session = index().value(b1->deviceId).toString();
    ASSERT_FALSE(a2Session.isEmpty());
    const QString b1State = a1->store->values.value(ChatE2EEV4Service::ratchetSessionKey(kUserA, b1Session));

    EXPECT_EQ(revoke(QStringLiteral(" ") + a2->deviceId), QStringLiteral("no failure"));
    ASSERT_EQ(endpoints.user(kUserA).revocations.size(), 1);
    const auto& [path, sent] = endpoints.user(kUserA).revocations.first();
    EXPECT_EQ(path, QStringLiteral("/api/messages/e2ee/v4/devices/") + a2->deviceId + QStringLiteral("/revoke/"));
    EXPECT_EQ(sent.keys(), (QStringList{QStringLiteral("timestamp"), QStringLiteral("signature")}));
    const qint64 timestamp = sent.value(u"timestamp").toInt();
    EXPECT_EQ(timestamp, clock.now().seconds());
    const JsonObject statement{
        {QStringLiteral("context"), QStringLiteral("vesk-e2ee-device-revoke-v1")},
        {QStringLiteral("user_id"), kUserA},
        {QStringLiteral("actor_device_id"), a1->deviceId},
        {QStringLiteral("target_device_id"), a2->deviceId},
        {QStringLiteral("timestamp"), timestamp},
    };
    const Ed25519PublicKey accountKey =
        Ed25519PublicKey::fromRaw(b64decodeStrict(endpoints.user(kUserA).accountKey));
    EXPECT_TRUE(accountKey.verify(canonicalJsonUtf8(JsonValue(statement)),
                                  b64decodeStrict(sent.value(u"signature").toString())));

    EXPECT_FALSE(index().contains(a2->deviceId));
    EXPECT_FALSE(a1->store->values.contains(ChatE2EEV4Service::ratchetSessionKey(kUserA, a2Session)));
    EXPECT_EQ(index().value(b1->deviceId).toString(), b1Session);
    EXPECT_EQ(a1->store->values.value(ChatE2EEV4Service::ratchetSessionKey(kUserA, b1Session)), b1State);
    // The cached text and the revoked device's signing record stay.
    EXPECT_EQ(blockingWait(a1->service->readCachedPlaintext(QStringLiteral("m-1"), a1->isCurrent(), a1->session,
                                                            kUserA))
                  .value_or(QString()),
              QStringLiteral("до отзыва"));
    EXPECT_TRUE(a1->store->values.contains(ChatE2EEV4Service::remoteSigningKeyKey(a1->boundary(), a2->deviceId)));
    static_cast<void>(body);
}

TEST_F(OwnDevicesTest, RevokingADeviceWithoutASessionWritesTheIndexBackAndEncodesItsId)
{
    const QString indexKey = ChatE2EEV4Service::ratchetIndexKey(kUserA);
    EXPECT_FALSE(a1->store->values.contains(indexKey));
    EXPECT_EQ(revoke(QStringLiteral("odd/id?#")), QStringLiteral("no failure"));
    EXPECT_EQ(endpoints.user(kUserA).revocations.value(0).first,
              QStringLiteral("/api/messages/e2ee/v4/devices/odd%2Fid%3F%23/revoke/"));
    EXPECT_EQ(a1->store->values.value(indexKey), QStringLiteral("{}"));

    // A refused revocation forgets nothing.
    send(*a1, kUserB, QStringLiteral("m-1"), QStringLiteral("текст"));
    const QString before = a1->store->values.value(indexKey);
    endpoints.script(FakeE2eeEndpoints::Endpoint::Revoke, FakeE2eeEndpoints::Fault::Fail, 403);
    EXPECT_NE(revoke(a2->deviceId), QStringLiteral("no failure"));
    EXPECT_EQ(a1->store->values.value(indexKey), before);
}

} // namespace
} // namespace vesk::test
