// Checking another device's bundle: one row per refusal, in the order the
// checks run, plus the shapes that must pass (keys with spaces around,
// identifiers as text, no fingerprints, an empty one-time pre-key).
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_remote_device_bundle.h"
#include "core/crypto/chat_x3dh_values.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "tests/core/crypto/pairwise_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

using test::signedDeviceJson;
using test::thrownText;

constexpr qint64 kBundleUser = 9000000001;
constexpr qint64 kBundleCreatedMicros = 1717243200123456;

class RemoteDeviceBundleTest : public ::testing::Test {
protected:
    RemoteDeviceBundleTest()
        : random(0xB0B), clock(Instant::fromMicros(kBundleCreatedMicros + 86400LL * 1000000)),
          account(Ed25519KeyPair::generate(random)),
          material(ChatDeviceKeyMaterial::generate(account, random, FakeClock(Instant::fromMicros(kBundleCreatedMicros)))),
          accountKey(b64(account.publicKey()))
    {
    }

    QString verdict(const JsonObject& device, bool fresh = true, const QString& key = {}, qint64 user = kBundleUser)
    {
        return thrownText([&] {
            static_cast<void>(
                ChatRemoteDeviceBundle::verified(key.isEmpty() ? accountKey : key, device, user, clock, fresh));
        });
    }

    JsonObject with(const char* key, JsonValue value, JsonObject device = {})
    {
        if (device.isEmpty()) {
            device = signedDeviceJson(material, kBundleUser, 10);
        }
        device.insert(QString::fromLatin1(key), std::move(value));
        return device;
    }

    JsonObject withPreKey(const char* key, JsonValue value)
    {
        JsonObject device = signedDeviceJson(material, kBundleUser, 10);
        JsonObject preKey = device.value(u"signed_prekey").toObject();
        preKey.insert(QString::fromLatin1(key), std::move(value));
        device.insert(QStringLiteral("signed_prekey"), std::move(preKey));
        return device;
    }

    SeededRandom random;
    FakeClock clock;
    Ed25519KeyPair account;
    ChatDeviceKeyMaterial material;
    QString accountKey;
};

TEST_F(RemoteDeviceBundleTest, EachRefusalHasItsOwnMessageAndTheSoundShapesPass)
{
    const JsonObject sound = signedDeviceJson(material, kBundleUser, 10);
    const QString identity = sound.value(u"identity_public_key").toString();
    const QString zero = b64(QByteArray(32, '\0'));
    const QString otherSignature = b64(material.signing().sign("something else"));
    JsonObject noFingerprints = sound;
    noFingerprints.remove(u"account_identity_fingerprint");
    noFingerprints.remove(u"device_fingerprint");
    JsonObject byId = with("id", material.deviceId());
    byId.insert(QStringLiteral("device_id"), QStringLiteral("not this one"));

    const struct {
        const char* name;
        JsonObject device;
        QString expected;
        QString key = {};
        qint64 user = kBundleUser;
    } cases[] = {
        {"sound", sound, QStringLiteral("none")},
        {"no fingerprints", noFingerprints, QStringLiteral("none")},
        {"id before device_id", byId, QStringLiteral("none")},
        {"registration 16380", signedDeviceJson(material, kBundleUser, 10, {.registrationId = 16380}), QStringLiteral("none")},
        {"registration as text", with("registration_id", QStringLiteral("5")), QStringLiteral("FormatException: invalid registration id")},
        {"registration 16381", signedDeviceJson(material, kBundleUser, 10, {.registrationId = 16381}), QStringLiteral("FormatException: invalid registration id")},
        {"registration 0", with("registration_id", 0), QStringLiteral("FormatException: invalid registration id")},
        {"identity with spaces", with("identity_public_key", QStringLiteral("  ") + identity + QStringLiteral("\n")), QStringLiteral("none")},
        {"identity padded", with("identity_public_key", identity + QStringLiteral("=")), QStringLiteral("FormatException: invalid base64url")},
        {"identity all zero", with("identity_public_key", zero), QStringLiteral("FormatException: invalid X25519 public key")},
        {"signing all zero", with("signing_public_key", zero), QStringLiteral("FormatException: invalid Ed25519 public key")},
        {"account key all zero", sound, QStringLiteral("FormatException: invalid Ed25519 public key"), zero},
        {"pre-key id as text", withPreKey("key_id", QStringLiteral("1")), QStringLiteral("none")},
        {"pre-key id 0", withPreKey("key_id", 0), QStringLiteral("FormatException: invalid positive integer")},
        {"pre-key time in words", withPreKey("created_at", QStringLiteral("today")), QStringLiteral("FormatException: invalid positive integer")},
        {"pre-key all zero", withPreKey("public_key", zero), QStringLiteral("FormatException: invalid X25519 public key")},
        {"pre-key signature of something else", withPreKey("signature", otherSignature), QStringLiteral("FormatException: invalid signed prekey signature")},
        {"signed for another user", sound, QStringLiteral("FormatException: invalid account device signature"), QString(), kBundleUser + 1},
        {"account fingerprint in upper case", with("account_identity_fingerprint", sound.value(u"account_identity_fingerprint").toString().toUpper()), QStringLiteral("FormatException: account identity fingerprint mismatch")},
        {"device fingerprint in upper case", with("device_fingerprint", sound.value(u"device_fingerprint").toString().toUpper()), QStringLiteral("FormatException: device fingerprint mismatch")},
        {"fingerprint with spaces", with("device_fingerprint", QStringLiteral(" ") + sound.value(u"device_fingerprint").toString() + QStringLiteral(" ")), QStringLiteral("none")},
        {"device id not ASCII", signedDeviceJson(material, kBundleUser, 10, {.deviceId = QStringLiteral("устройство")}), QStringLiteral("FormatException: device fingerprint mismatch")},
        {"one-time key id 0", with("one_time_prekey", JsonObject{{QStringLiteral("key_id"), 0}, {QStringLiteral("public_key"), identity}}), QStringLiteral("FormatException: invalid positive integer")},
        {"one-time key all zero", with("one_time_prekey", JsonObject{{QStringLiteral("key_id"), 3}, {QStringLiteral("public_key"), zero}}), QStringLiteral("FormatException: invalid X25519 public key")},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(verdict(row.device, true, row.key, row.user), row.expected) << row.name;
    }
}

TEST_F(RemoteDeviceBundleTest, TheBundleCarriesTheCheckedKeysAndAnEmptyOneTimeObjectMeansNone)
{
    const ChatRemoteDeviceBundle withOneTime =
        ChatRemoteDeviceBundle::verified(accountKey, signedDeviceJson(material, kBundleUser, 12), kBundleUser, clock);
    EXPECT_EQ(withOneTime.deviceId(), material.deviceId());
    EXPECT_EQ(withOneTime.identityKey(), material.identity().publicKey());
    EXPECT_EQ(withOneTime.signingKey(), material.signing().publicKey());
    EXPECT_EQ(withOneTime.signedPreKeyId(), 1);
    EXPECT_EQ(withOneTime.signedPreKey(), material.signedPreKey().publicKey());
    EXPECT_EQ(withOneTime.oneTimePreKeyId(), 12);
    EXPECT_EQ(withOneTime.oneTimePreKey(), material.oneTimePreKeys()[2].pair.publicKey());
    for (const JsonValue& none : {JsonValue(JsonObject()), JsonValue(), JsonValue(QStringLiteral("x"))}) {
        const ChatRemoteDeviceBundle bundle =
            ChatRemoteDeviceBundle::verified(accountKey, with("one_time_prekey", none), kBundleUser, clock);
        EXPECT_FALSE(bundle.oneTimePreKeyId().has_value());
        EXPECT_FALSE(bundle.oneTimePreKey().has_value());
    }
}

TEST_F(RemoteDeviceBundleTest, AFreshPreKeyMustExpireAfterTheCurrentSecond)
{
    const qint64 second = 1717400000;
    clock.setNow(Instant::fromSeconds(second));
    const struct {
        qint64 expiresAt;
        bool fresh;
        const char* expected;
    } cases[] = {
        {second, true, "FormatException: expired signed prekey"},
        {second - 1, true, "FormatException: expired signed prekey"},
        {second + 1, true, "none"},
        {second, false, "none"},
        {second - 86400, false, "none"},
    };
    for (const auto& row : cases) {
        const JsonObject device = signedDeviceJson(material, kBundleUser, std::nullopt, {.expiresAtSeconds = row.expiresAt});
        EXPECT_EQ(verdict(device, row.fresh), QString::fromLatin1(row.expected)) << row.expiresAt - second;
    }
    clock.setNow(Instant::fromMicros(second * 1000000 - 1));
    EXPECT_EQ(verdict(signedDeviceJson(material, kBundleUser, std::nullopt, {.expiresAtSeconds = second})),
              QStringLiteral("none"));
}

TEST(X3dhValueReaders, KeysAreStrictBase64UrlOfThirtyTwoBytesThatAreNotAllZero)
{
    const QByteArray ones(32, '\xFF'); // "____…" in base64url, "////…" in standard base64
    const QByteArray dashes(32, '\xFB'); // "-_-_…" in base64url, "+/+/…" in standard base64
    const QString url = b64(ones);
    const struct {
        QString text;
        const char* expected;
    } cases[] = {
        {url, "none"},
        {QStringLiteral(" \t") + url + QStringLiteral(" "), "none"},
        {QString(url).replace(u'_', u'/'), "FormatException: invalid base64url"},
        {b64(dashes).replace(u'-', u'+'), "FormatException: invalid base64url"},
        {url + QStringLiteral("="), "FormatException: invalid base64url"},
        {QString(), "FormatException: invalid base64url"},
        {b64(QByteArray(32, '\0')), "FormatException: invalid X25519 public key"},
        {b64(QByteArray(31, '\x05')), "FormatException: invalid X25519 public key"},
        {b64(QByteArray(33, '\x05')), "FormatException: invalid X25519 public key"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(thrownText([&] { static_cast<void>(x3dh::xPublic(JsonValue(row.text))); }),
                  QString::fromLatin1(row.expected))
            << qPrintable(row.text);
    }
}

TEST(X3dhValueReaders, NumbersAreIntegersOrDecimalTextsInTheirRanges)
{
    const struct {
        JsonValue value;
        qint64 positive; // 0: refused
        qint64 user;     // 0: refused
    } cases[] = {
        {JsonValue(1), 1, 1},
        {JsonValue(QStringLiteral("42")), 42, 42},
        {JsonValue(9999999999LL), 9999999999LL, 9999999999LL},
        {JsonValue(10000000000LL), 10000000000LL, 0},
        {JsonValue(0), 0, 0},
        {JsonValue(-3), 0, 0},
        {JsonValue(2.0), 0, 0},
        {JsonValue(), 0, 0},
        {JsonValue(QStringLiteral("12abc")), 0, 0},
        {JsonValue(QStringLiteral("99999999999999999999")), 0, 0},
    };
    for (const auto& row : cases) {
        const QString positive = thrownText([&] { EXPECT_EQ(x3dh::positiveInt(row.value), row.positive); });
        EXPECT_EQ(positive, row.positive ? QStringLiteral("none") : QStringLiteral("FormatException: invalid positive integer"));
        const QString user = thrownText([&] { EXPECT_EQ(x3dh::userId(row.value), row.user); });
        EXPECT_EQ(user, row.user ? QStringLiteral("none") : QStringLiteral("FormatException: invalid user id"));
    }
}

} // namespace
} // namespace vesk
