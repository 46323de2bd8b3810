// Device key material against the Python reference, both ways: it checks
// the signatures of our registration body, and we read its key set and
// build the same bundle and body, byte for byte (Ed25519 is deterministic).
// What was exchanged is written to the build's artifacts/crypto/device_keys.
#include "core/crypto/chat_device_key_material.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "tests/core/crypto/crypto_test_support.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr qint64 kUserId = 9000000001;

JsonObject recoveryObject()
{
    return JsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("salt"), QStringLiteral("c2FsdA")},
                      {QStringLiteral("descriptor"), JsonObject{{QStringLiteral("kdf"), QStringLiteral("hkdf-sha256")}}}};
}

TEST(DeviceKeysWithReference, TheReferenceVerifiesEverySignatureOfOurRegistrationBody)
{
    SeededRandom random(0xBEEF);
    FakeClock clock(Instant::fromMicros(1717243200654321));
    const Ed25519KeyPair account = Ed25519KeyPair::generate(random);
    const ChatDeviceKeyMaterial fresh = ChatDeviceKeyMaterial::generate(account, random, clock);
    clock.advance(30LL * 86400 * 1000000);
    const ChatDeviceKeyMaterial rotated = fresh.rotateSignedPreKey(random, clock);
    for (const ChatDeviceKeyMaterial* material : {&fresh, &rotated}) {
        const JsonObject body = material->registrationBody(recoveryObject(), kUserId);
        const JsonObject verdict = test::askCryptoReference(JsonObject{
            {QStringLiteral("op"), QStringLiteral("verify_registration")},
            {QStringLiteral("body"), body},
            {QStringLiteral("user_id"), kUserId},
        });
        EXPECT_TRUE(verdict.value(u"signed_prekey").toBool()) << writeJson(verdict).constData();
        EXPECT_TRUE(verdict.value(u"account").toBool()) << writeJson(verdict).constData();
        EXPECT_TRUE(verdict.value(u"one_time_prekeys").toBool()) << writeJson(verdict).constData();
        test::writeCryptoArtifact(QStringLiteral("device_keys/ours_registration_%1.json").arg(material->signedPreKeyId()),
                                  writeJson(JsonObject{{QStringLiteral("body"), body}, {QStringLiteral("verdict"), verdict}}));

        // Signed for another user, the account statement no longer holds.
        const JsonObject otherUser = test::askCryptoReference(JsonObject{
            {QStringLiteral("op"), QStringLiteral("verify_registration")},
            {QStringLiteral("body"), body},
            {QStringLiteral("user_id"), kUserId + 1},
        });
        EXPECT_FALSE(otherUser.value(u"account").toBool());
        EXPECT_TRUE(otherUser.value(u"signed_prekey").toBool());
    }
}

TEST(DeviceKeysWithReference, WeReadItsKeySetAndBuildItsBundleAndBodyByteForByte)
{
    const JsonObject generated = test::askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("generate_key_set")},
        {QStringLiteral("account_seed_hex"), QStringLiteral("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60")},
        {QStringLiteral("now_micros"), qint64(1717243200123456)},
    });
    const JsonObject keySet = generated.value(u"key_set").toObject();
    const ChatDeviceKeyMaterial material = ChatDeviceKeyMaterial::fromJson(keySet);
    EXPECT_EQ(material.signedPreKeyCreatedAt(), Instant::fromMicros(1717243200123456));
    EXPECT_EQ(material.oneTimePreKeys().size(), 50u);

    const JsonObject theirBundle = test::askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("public_bundle")},
        {QStringLiteral("key_set"), keySet},
        {QStringLiteral("user_id"), kUserId},
    });
    const JsonObject theirBody = test::askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("registration_body")},
        {QStringLiteral("key_set"), keySet},
        {QStringLiteral("recovery"), recoveryObject()},
        {QStringLiteral("user_id"), kUserId},
    });
    const QByteArray ourBundle = writeJson(material.publicBundle(kUserId).toJson());
    const QByteArray ourBody = writeJson(material.registrationBody(recoveryObject(), kUserId));
    EXPECT_EQ(ourBundle, theirBundle.value(u"bundle_text").toString().toUtf8());
    EXPECT_EQ(ourBody, theirBody.value(u"body_text").toString().toUtf8());
    // Our stored form of their set reads back to the same set.
    EXPECT_EQ(writeJson(ChatDeviceKeyMaterial::fromJson(material.toJson()).registrationBody(recoveryObject(), kUserId)),
              ourBody);
    test::writeCryptoArtifact(QStringLiteral("device_keys/reference_key_set.json"), writeJson(keySet));
    test::writeCryptoArtifact(QStringLiteral("device_keys/reference_bundle.json"),
                              writeJson(JsonObject{{QStringLiteral("theirs"), parseJson(theirBundle.value(u"bundle_text").toString().toUtf8())},
                                                   {QStringLiteral("ours"), parseJson(ourBundle)}}));
    test::writeCryptoArtifact(QStringLiteral("device_keys/reference_registration.json"),
                              writeJson(JsonObject{{QStringLiteral("theirs"), parseJson(theirBody.value(u"body_text").toString().toUtf8())},
                                                   {QStringLiteral("ours"), parseJson(ourBody)}}));
}

} // namespace
} // namespace vesk
