// Device key material: generation, rotation with its bounded retention, the
// stored form and its refusals, destruction.
#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

namespace vesk {
namespace {

constexpr qint64 kStart = 1717243200123456; // 2024-06-01T12:00:00.123456Z
constexpr qint64 kDay = 86400LL * 1000000;

std::vector<qint64> idsOf(const ChatPreKeys& preKeys)
{
    std::vector<qint64> ids;
    for (const ChatPreKey& preKey : preKeys) {
        ids.push_back(preKey.id);
    }
    return ids;
}

std::vector<qint64> range(qint64 first, qint64 count)
{
    std::vector<qint64> ids;
    for (qint64 i = 0; i < count; ++i) {
        ids.push_back(first + i);
    }
    return ids;
}

std::vector<qint64> joined(std::vector<qint64> a, const std::vector<qint64>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class DeviceKeyMaterialTest : public ::testing::Test {
protected:
    SeededRandom random{0xD37};
    FakeClock clock{Instant::fromMicros(kStart)};
    Ed25519KeyPair account = Ed25519KeyPair::generate(random);

    ChatDeviceKeyMaterial fresh() { return ChatDeviceKeyMaterial::generate(account, random, clock); }
};

TEST_F(DeviceKeyMaterialTest, AFreshSetHasOneTimePreKeys10To59AndThirtyDaysOfSignedPreKey)
{
    const ChatDeviceKeyMaterial material = fresh();
    EXPECT_EQ(idsOf(material.oneTimePreKeys()), range(10, 50));
    EXPECT_EQ(material.signedPreKeyId(), 1);
    EXPECT_TRUE(material.previousSignedPreKeys().empty());
    EXPECT_TRUE(material.retiredOneTimePreKeys().empty());
    EXPECT_EQ(material.signedPreKeyCreatedAt(), Instant::fromMicros(kStart));
    EXPECT_EQ(material.signedPreKeyExpiresAt().micros() - material.signedPreKeyCreatedAt().micros(), 2592000LL * 1000000);
    EXPECT_GE(material.registrationId(), 1);
    EXPECT_LE(material.registrationId(), 16380);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(material.deviceId())
                    .hasMatch())
        << material.deviceId().toStdString();
    EXPECT_EQ(material.accountIdentity().publicKey(), account.publicKey());
    // The signed pre-key signature covers the payload, by the signing key.
    const JsonObject payload = ChatDeviceKeyMaterial::signedPreKeyPayload(
        material.deviceId(), 1, b64(material.signedPreKey().publicKey()), kStart / 1000000, kStart / 1000000 + 2592000);
    EXPECT_TRUE(material.signing().verifier().verify(canonicalJsonUtf8(payload), material.signedPreKeySignature()));
    // The account key is a copy: destroying the set leaves the caller's pair.
    ChatDeviceKeyMaterial other = fresh();
    other.destroy();
    EXPECT_FALSE(account.isDestroyed());
}

TEST_F(DeviceKeyMaterialTest, RotationsKeepTwoPreviousSignedPreKeysAndTheirBatches)
{
    const ChatDeviceKeyMaterial first = fresh();
    clock.advance(29 * kDay);
    const ChatDeviceKeyMaterial second = first.rotateSignedPreKey(random, clock);
    clock.advance(29 * kDay);
    const ChatDeviceKeyMaterial third = second.rotateSignedPreKey(random, clock);
    EXPECT_EQ(third.signedPreKeyId(), 3);
    EXPECT_EQ(idsOf(third.oneTimePreKeys()), range(3000, 50));
    EXPECT_EQ(idsOf(third.previousSignedPreKeys()), (std::vector<qint64>{1, 2}));
    EXPECT_EQ(idsOf(third.retiredOneTimePreKeys()), joined(range(10, 50), range(2000, 50)));
    EXPECT_EQ(third.signedPreKeyCreatedAt(), Instant::fromMicros(kStart + 58 * kDay));
    EXPECT_EQ(third.deviceId(), first.deviceId());
    EXPECT_EQ(third.registrationId(), first.registrationId());
    EXPECT_EQ(third.identity().publicKey(), first.identity().publicKey());
    // The kept keys are the very keys of before, as copies.
    EXPECT_EQ(third.previousSignedPreKeys()[0].pair.publicKey(), first.signedPreKey().publicKey());
    EXPECT_EQ(third.retiredOneTimePreKeys()[0].pair.publicKey(), first.oneTimePreKeys()[0].pair.publicKey());

    clock.advance(29 * kDay);
    ChatDeviceKeyMaterial fourth = third.rotateSignedPreKey(random, clock);
    EXPECT_EQ(idsOf(fourth.previousSignedPreKeys()), (std::vector<qint64>{2, 3}));
    EXPECT_EQ(idsOf(fourth.retiredOneTimePreKeys()), joined(range(2000, 50), range(3000, 50)));
    EXPECT_EQ(idsOf(fourth.oneTimePreKeys()), range(4000, 50));
    // Each set owns its pairs: destroying one leaves the others whole.
    fourth.destroy();
    EXPECT_FALSE(third.previousSignedPreKeys()[1].pair.isDestroyed());
    EXPECT_NO_THROW(static_cast<void>(third.toJson()));
}

TEST_F(DeviceKeyMaterialTest, RotationOnlyCarriesWhatBelongsToTheKeptBatches)
{
    // A stored set with a consumed key (10 gone) and strays outside any kept
    // batch: strays go, everything else of batches n and n-1 stays.
    JsonObject json = fresh().toJson();
    JsonObject oneTime = json.value(u"one_time_prekeys").toObject();
    const JsonValue pair = oneTime.value(u"11");
    oneTime.remove(u"10");
    json.insert(QStringLiteral("one_time_prekeys"), oneTime);
    json.insert(QStringLiteral("signed_prekey_id"), 5);
    json.insert(QStringLiteral("previous_signed_prekeys"), JsonObject{{QStringLiteral("2"), pair}, {QStringLiteral("4"), pair}, {QStringLiteral("3"), pair}});
    json.insert(QStringLiteral("retired_one_time_prekeys"), JsonObject{{QStringLiteral("3001"), pair}, {QStringLiteral("4049"), pair}, {QStringLiteral("4050"), pair}, {QStringLiteral("11"), pair}});
    const ChatDeviceKeyMaterial stored = ChatDeviceKeyMaterial::fromJson(json);
    const ChatDeviceKeyMaterial next = stored.rotateSignedPreKey(random, clock);
    EXPECT_EQ(idsOf(next.previousSignedPreKeys()), (std::vector<qint64>{4, 5}));
    // Batch 4 is 4000-4049, batch 5 would be 5000-5049; the stored set's
    // current keys (11-59) belong to neither and go.
    EXPECT_EQ(idsOf(next.retiredOneTimePreKeys()), (std::vector<qint64>{4049}));
    EXPECT_EQ(idsOf(next.oneTimePreKeys()), range(6000, 50));
}

TEST_F(DeviceKeyMaterialTest, RotationStopsBeforeIdentifiersThatCouldNotBeReadBack)
{
    // The last rotation whose batch still fits in 2^31-1 works and reads back;
    // the one after would write identifiers the reader refuses, so it fails.
    JsonObject json = fresh().toJson();
    json.insert(QStringLiteral("signed_prekey_id"), 2147482);
    const ChatDeviceKeyMaterial last = ChatDeviceKeyMaterial::fromJson(json).rotateSignedPreKey(random, clock);
    EXPECT_EQ(idsOf(last.oneTimePreKeys()).back(), 2147483049);
    const ChatDeviceKeyMaterial read = ChatDeviceKeyMaterial::fromJson(last.toJson());
    EXPECT_EQ(read.signedPreKeyId(), 2147483);
    EXPECT_THROW(static_cast<void>(read.rotateSignedPreKey(random, clock)), StateError);
}

TEST_F(DeviceKeyMaterialTest, TheStoredFormReadsBackToTheMicrosecond)
{
    clock.setNow(Instant::fromMicros(kStart + 987654));
    const ChatDeviceKeyMaterial first = fresh();
    const ChatDeviceKeyMaterial material = first.rotateSignedPreKey(random, clock);
    const JsonObject json = material.toJson();
    EXPECT_EQ(json.keys(), (QStringList{QStringLiteral("version"), QStringLiteral("device_id"), QStringLiteral("registration_id"),
                                        QStringLiteral("account_identity"), QStringLiteral("identity"), QStringLiteral("signing"),
                                        QStringLiteral("signed_prekey_id"), QStringLiteral("signed_prekey"),
                                        QStringLiteral("signed_prekey_created_at"), QStringLiteral("signed_prekey_expires_at"),
                                        QStringLiteral("signed_prekey_signature"), QStringLiteral("one_time_prekeys"),
                                        QStringLiteral("previous_signed_prekeys"), QStringLiteral("retired_one_time_prekeys")}));
    EXPECT_EQ(json.value(u"signed_prekey_created_at").toString(), u"2024-06-01T12:00:01.111110Z");
    EXPECT_EQ(json.value(u"identity").toObject().keys(), (QStringList{QStringLiteral("private_key"), QStringLiteral("public_key")}));
    // Through text, as the store keeps it.
    const ChatDeviceKeyMaterial read = ChatDeviceKeyMaterial::fromJson(parseJson(writeJson(json)).toObject());
    EXPECT_EQ(writeJson(read.toJson()), writeJson(json));
    EXPECT_EQ(read.signedPreKeyCreatedAt(), material.signedPreKeyCreatedAt());
    EXPECT_EQ(read.signedPreKeyExpiresAt(), material.signedPreKeyExpiresAt());
    EXPECT_EQ(idsOf(read.retiredOneTimePreKeys()), idsOf(material.retiredOneTimePreKeys()));
    EXPECT_EQ(read.signing().sign("x"), material.signing().sign("x"));
}

TEST_F(DeviceKeyMaterialTest, ASetWithoutTheOlderMapsReadsWithBothEmpty)
{
    JsonObject json = fresh().toJson();
    json.remove(u"previous_signed_prekeys");
    json.insert(QStringLiteral("retired_one_time_prekeys"), QStringLiteral("not an object"));
    const ChatDeviceKeyMaterial read = ChatDeviceKeyMaterial::fromJson(json);
    EXPECT_TRUE(read.previousSignedPreKeys().empty());
    EXPECT_TRUE(read.retiredOneTimePreKeys().empty());
    EXPECT_EQ(read.oneTimePreKeys().size(), 50u);
}

// A change to a stored set and the message it must fail with.
struct StoredDamage {
    const char* name;
    std::function<void(JsonObject&)> damage;
    const char16_t* message;
};

void setIn(JsonObject& json, QStringView outer, QStringView inner, JsonValue value)
{
    JsonObject object = json.value(outer).toObject();
    object.insert(inner.toString(), std::move(value));
    json.insert(outer.toString(), object);
}

TEST_F(DeviceKeyMaterialTest, ADamagedStoredSetFailsWithItsMessage)
{
    const ChatDeviceKeyMaterial source = fresh();
    const JsonObject base = source.toJson();
    const QString identityPrivate = base.value(u"identity").toObject().value(u"private_key").toString();
    const QString otherPublic = b64(X25519KeyPair::generate(random).publicKey());
    const QString zero = b64(QByteArray(32, '\0'));
    const JsonValue aPair = base.value(u"one_time_prekeys").toObject().value(u"10");
    const StoredDamage cases[] = {
        {"version 3", [](JsonObject& j) { j.insert(QStringLiteral("version"), 3); }, u"unsupported device key material"},
        {"version as text", [](JsonObject& j) { j.insert(QStringLiteral("version"), QStringLiteral("4")); }, u"unsupported device key material"},
        {"no one-time pre-keys", [](JsonObject& j) { j.remove(u"one_time_prekeys"); }, u"unsupported device key material"},
        {"one-time pre-keys as a list", [](JsonObject& j) { j.insert(QStringLiteral("one_time_prekeys"), JsonArray()); }, u"unsupported device key material"},
        {"registration 16381", [](JsonObject& j) { j.insert(QStringLiteral("registration_id"), 16381); }, u"invalid registration id"},
        {"registration 0", [](JsonObject& j) { j.insert(QStringLiteral("registration_id"), 0); }, u"invalid registration id"},
        {"registration as text 5", [](JsonObject& j) { j.insert(QStringLiteral("registration_id"), QStringLiteral("5")); }, u"invalid registration id"},
        {"registration 5.0", [](JsonObject& j) { j.insert(QStringLiteral("registration_id"), 5.0); }, u"invalid registration id"},
        {"padded private key", [&](JsonObject& j) { setIn(j, u"identity", u"private_key", identityPrivate + u'='); }, u"invalid base64url"},
        {"standard alphabet", [&](JsonObject& j) { setIn(j, u"identity", u"private_key", QString(identityPrivate).replace(u'-', u'+').replace(u'_', u'/') + QStringLiteral("+/")); }, u"invalid base64url"},
        {"missing public key", [](JsonObject& j) { JsonObject p = j.value(u"signing").toObject(); p.remove(u"public_key"); j.insert(QStringLiteral("signing"), p); }, u"invalid base64url"},
        {"pair not an object", [](JsonObject& j) { j.insert(QStringLiteral("signing"), 7); }, u"invalid base64url"},
        {"31-byte private key", [](JsonObject& j) { setIn(j, u"account_identity", u"private_key", b64(QByteArray(31, '\x01'))); }, u"invalid private key material"},
        {"zero public key", [&](JsonObject& j) { setIn(j, u"signed_prekey", u"public_key", zero); }, u"invalid private key material"},
        {"a public key of another pair", [&](JsonObject& j) { setIn(j, u"identity", u"public_key", otherPublic); }, u"invalid private key material"},
        {"one-time pre-key with a zero public key", [&](JsonObject& j) { JsonObject p = aPair.toObject(); p.insert(QStringLiteral("public_key"), zero); setIn(j, u"one_time_prekeys", u"10", p); }, u"invalid private key material"},
        {"signed pre-key id 0", [](JsonObject& j) { j.insert(QStringLiteral("signed_prekey_id"), 0); }, u"invalid positive integer"},
        {"signed pre-key id 2^31", [](JsonObject& j) { j.insert(QStringLiteral("signed_prekey_id"), 2147483648LL); }, u"invalid positive integer"},
        {"signed pre-key id letters", [](JsonObject& j) { j.insert(QStringLiteral("signed_prekey_id"), QStringLiteral("x")); }, u"invalid positive integer"},
        {"signed pre-key id double", [](JsonObject& j) { j.insert(QStringLiteral("signed_prekey_id"), 1.0); }, u"invalid positive integer"},
        {"creation time", [](JsonObject& j) { j.insert(QStringLiteral("signed_prekey_created_at"), QStringLiteral("yesterday")); }, u"Invalid date format"},
        {"no expiry", [](JsonObject& j) { j.remove(u"signed_prekey_expires_at"); }, u"Invalid date format"},
        {"padded signature", [](JsonObject& j) { j.insert(QStringLiteral("signed_prekey_signature"), j.value(u"signed_prekey_signature").toString() + QStringLiteral("==")); }, u"invalid base64url"},
        {"pre-key id 0", [&](JsonObject& j) { setIn(j, u"one_time_prekeys", u"0", aPair); }, u"invalid positive integer"},
        {"pre-key id -3", [&](JsonObject& j) { setIn(j, u"previous_signed_prekeys", u"-3", aPair); }, u"invalid positive integer"},
        {"pre-key id with a space", [&](JsonObject& j) { setIn(j, u"retired_one_time_prekeys", u" 12", aPair); }, u"invalid positive integer"},
        {"pre-key id beyond 2^31-1", [&](JsonObject& j) { setIn(j, u"retired_one_time_prekeys", u"2147483648", aPair); }, u"invalid positive integer"},
        {"pre-key not a pair", [&](JsonObject& j) { setIn(j, u"retired_one_time_prekeys", u"2000", JsonArray{1}); }, u"invalid base64url"},
    };
    for (const StoredDamage& c : cases) {
        JsonObject json = base;
        c.damage(json);
        try {
            static_cast<void>(ChatDeviceKeyMaterial::fromJson(json));
            ADD_FAILURE() << c.name << ": read";
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), c.message) << c.name;
        }
    }
    // What the rules let through: identifiers as texts, a device id of any form.
    JsonObject lenient = base;
    lenient.insert(QStringLiteral("signed_prekey_id"), QStringLiteral("1"));
    lenient.insert(QStringLiteral("device_id"), 12);
    const ChatDeviceKeyMaterial read = ChatDeviceKeyMaterial::fromJson(lenient);
    EXPECT_EQ(read.signedPreKeyId(), 1);
    EXPECT_EQ(read.deviceId(), u"12");
}

TEST_F(DeviceKeyMaterialTest, DestroyWipesEverythingAndWritingThenFails)
{
    ChatDeviceKeyMaterial material = fresh().rotateSignedPreKey(random, clock);
    const JsonObject before = material.toJson();
    material.destroy();
    EXPECT_TRUE(material.isDestroyed());
    EXPECT_TRUE(material.oneTimePreKeys().empty());
    EXPECT_TRUE(material.previousSignedPreKeys().empty());
    EXPECT_TRUE(material.retiredOneTimePreKeys().empty());
    EXPECT_TRUE(material.signing().isDestroyed() && material.identity().isDestroyed()
                && material.accountIdentity().isDestroyed() && material.signedPreKey().isDestroyed());
    EXPECT_TRUE(material.signedPreKeySignature().isEmpty());
    EXPECT_THROW(static_cast<void>(material.toJson()), StateError);
    EXPECT_THROW(static_cast<void>(material.publicBundle(1)), StateError);
    EXPECT_THROW(static_cast<void>(material.registrationBody(JsonObject(), 1)), StateError);
    EXPECT_THROW(static_cast<void>(material.rotateSignedPreKey(random, clock)), StateError);
    // The stored form of before still reads: destruction touched only this copy.
    EXPECT_NO_THROW(static_cast<void>(ChatDeviceKeyMaterial::fromJson(before)));
}

TEST_F(DeviceKeyMaterialTest, TheRegistrationBodyListsTheOneTimePreKeysInOrderWithPublicKeysOnly)
{
    // Stored out of order, listed ascending.
    JsonObject json = fresh().toJson();
    const JsonObject oneTime = json.value(u"one_time_prekeys").toObject();
    JsonObject reversed;
    for (qsizetype i = oneTime.size() - 1; i >= 0; --i) {
        const JsonObject::Entry& entry = *(oneTime.begin() + i);
        reversed.insert(entry.key, entry.value);
    }
    json.insert(QStringLiteral("one_time_prekeys"), reversed);
    const ChatDeviceKeyMaterial material = ChatDeviceKeyMaterial::fromJson(json);
    const JsonObject recovery{{QStringLiteral("version"), 1}, {QStringLiteral("note"), QStringLiteral("as given")}};
    const JsonObject body = material.registrationBody(recovery, 4242);
    EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("protocol_version"), QStringLiteral("device_id"), QStringLiteral("registration_id"),
                                        QStringLiteral("account_identity_public_key"), QStringLiteral("identity_public_key"),
                                        QStringLiteral("signing_public_key"), QStringLiteral("signed_prekey"),
                                        QStringLiteral("account_signature"), QStringLiteral("device_label"), QStringLiteral("platform"),
                                        QStringLiteral("one_time_prekeys"), QStringLiteral("one_time_prekeys_signature"),
                                        QStringLiteral("recovery")}));
    EXPECT_EQ(body.value(u"device_label").toString(), u"Vesk device");
    EXPECT_EQ(body.value(u"platform").toString(), u"windows");
    EXPECT_EQ(body.value(u"recovery").toObject(), recovery);
    const JsonArray list = body.value(u"one_time_prekeys").toArray();
    ASSERT_EQ(list.size(), 50);
    for (qsizetype i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].toObject().keys(), (QStringList{QStringLiteral("key_id"), QStringLiteral("public_key")}));
        EXPECT_EQ(list[i][u"key_id"].toInt(), 10 + i);
        EXPECT_EQ(list[i][u"public_key"].toString().size(), 43);
    }
    EXPECT_EQ(body.value(u"signed_prekey").toObject().keys(),
              (QStringList{QStringLiteral("context"), QStringLiteral("device_id"), QStringLiteral("key_id"), QStringLiteral("public_key"),
                           QStringLiteral("created_at"), QStringLiteral("expires_at"), QStringLiteral("signature")}));
    EXPECT_EQ(body.value(u"signed_prekey")[u"created_at"].toInt(), kStart / 1000000);
    EXPECT_FALSE(writeJson(body).contains(json.value(u"signing")[u"private_key"].toString().toLatin1()));
}

} // namespace
} // namespace vesk
