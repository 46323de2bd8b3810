// The older scheme's P-256 identity, public key checks, sender signatures
// (against the Python reference) and trust-on-first-use peer pins.
#include "core/crypto/chat_crypto_service.h"
#include "core/crypto/primitives/p256.h"
#include "core/json/json_writer.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/one_shot.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "tests/core/crypto/crypto_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

JsonObject withField(JsonObject object, const QString& key, JsonValue value)
{
    object.insert(key, std::move(value));
    return object;
}

struct LegacyFixture {
    InMemorySecureStore store;
    FakeClock clock;
    FakeTimerSource timers{clock};
    SeededRandom random{7};
    ChatCryptoRuntime runtime;
    QTemporaryDir folder;
    ChatCryptoService service{{store, clock, timers, random, runtime,
                               [path = folder.path()]() -> QCoro::Task<QString> { co_return path; }, 4242}};

    [[nodiscard]] int writesOf(const QString& key) const
    {
        int count = 0;
        for (const auto& call : store.calls) {
            count += call.operation == SecureStoreOperation::Write && call.key == key ? 1 : 0;
        }
        return count;
    }
};

const QString kGoodX = QStringLiteral("2_wGZoDKIsTGh8M0bk8h4nZhFkJ8Lnv4e7RLynDYPVk");
const QString kGoodY = QStringLiteral("a_aPxSh6VbSFwAsNGseI75Gv2NLLfB0brkNwzGWqKW8");
const QString kGoodFingerprint = QStringLiteral("dce289f9d944d505cf2b3a4f9a56a28dd7fcb8d9aa61a03f376e35befaef6bcb");

JsonObject goodJwk()
{
    return JsonObject{{QStringLiteral("kty"), QStringLiteral("EC")},
                      {QStringLiteral("crv"), QStringLiteral("P-256")},
                      {QStringLiteral("x"), kGoodX},
                      {QStringLiteral("y"), kGoodY}};
}

JsonObject jwkWith(JsonObject jwk, const QString& key, JsonValue value)
{
    jwk.insert(key, std::move(value));
    return jwk;
}

TEST(LegacyIdentity, BlankAndPaddedScopesNameTheDefaultIdentityAndEveryUseReadsTheStore)
{
    LegacyFixture f;
    const JsonObject blank = blockingWait(f.service.ensurePublicKeyJwk(QStringLiteral("  ")));
    const JsonObject named = blockingWait(f.service.ensurePublicKeyJwk(QStringLiteral(" default ")));
    EXPECT_EQ(blank, named);
    EXPECT_EQ(f.writesOf(QStringLiteral("vesk_dm_identity_v2:default")), 1);
    EXPECT_EQ(writeJson(blank).left(28), QByteArray(R"({"kty":"EC","crv":"P-256","x)"));
    EXPECT_EQ(blockingWait(f.service.ensurePublicFingerprint(QString())), ChatCryptoService::publicFingerprint(blank));
    const QString stored = f.store.values.value(QStringLiteral("vesk_dm_identity_v2:default"));
    EXPECT_TRUE(stored.endsWith(QStringLiteral(R"("ext":true,"key_ops":["deriveBits"]})"))) << stored.toStdString();
}

TEST(LegacyIdentity, WhiteSpaceIsMadeAnewAndALosingStoreIsReported)
{
    LegacyFixture f;
    f.store.values.insert(QStringLiteral("vesk_dm_identity_v2:a"), QStringLiteral(" \n "));
    (void)blockingWait(f.service.ensurePublicKeyJwk(QStringLiteral("a")));
    EXPECT_EQ(f.writesOf(QStringLiteral("vesk_dm_identity_v2:a")), 1);
    EXPECT_TRUE(f.store.values.value(QStringLiteral("vesk_dm_identity_v2:a")).startsWith(u'{'));

    f.store.dropWrites = true;
    try {
        (void)blockingWait(f.service.ensureIdentity(QStringLiteral("b")));
        FAIL() << "a store that drops writes must fail";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("chat identity was not persisted"));
    }
}

TEST(LegacyIdentity, AStoredRecordWhosePointIsNotItsOwnIsRefused)
{
    LegacyFixture f;
    const QString key = QStringLiteral("vesk_dm_identity_v2:default");
    (void)blockingWait(f.service.ensureIdentity(QString()));
    QString record = f.store.values.value(key);
    record.replace(record.indexOf(QStringLiteral("\"y\":\"")) + 5, 43, kGoodY);
    f.store.values.insert(key, record);
    EXPECT_THROW((void)blockingWait(f.service.ensureIdentity(QString())), FormatError);
}

TEST(LegacyIdentity, TwoConcurrentFirstUsesGenerateOneIdentity)
{
    LegacyFixture f;
    f.store.gate = std::make_shared<OneShot<void>>();
    QCoro::Task<JsonObject> first = f.service.ensurePublicKeyJwk(QStringLiteral("s"));
    QCoro::Task<JsonObject> second = f.service.ensurePublicKeyJwk(QStringLiteral(" s"));
    EXPECT_EQ(f.runtime.identityInitializers.size(), 1);
    f.store.gate->complete();
    EXPECT_EQ(blockingWait(std::move(first)), blockingWait(std::move(second)));
    EXPECT_EQ(f.writesOf(QStringLiteral("vesk_dm_identity_v2:s")), 1);
    EXPECT_TRUE(f.runtime.identityInitializers.isEmpty());
}

struct Refusal {
    const char* name;
    JsonObject jwk;
    const char* message;
};

TEST(LegacyPublicJwk, RefusesEveryKeyThatIsNotCanonicalOrNotOnTheCurve)
{
    const QString prime = QStringLiteral("_____wAAAAEAAAAAAAAAAAAAAAD_______________8");
    const Refusal refusals[] = {
        {"ext false", jwkWith(goodJwk(), QStringLiteral("ext"), false), "invalid public key usage"},
        {"ext text", jwkWith(goodJwk(), QStringLiteral("ext"), QStringLiteral("true")), "invalid public key usage"},
        {"key_ops verify", jwkWith(goodJwk(), QStringLiteral("key_ops"), JsonArray{QStringLiteral("verify")}),
         "invalid public key usage"},
        {"padding", jwkWith(goodJwk(), QStringLiteral("x"), kGoodX + u'='), "invalid public key coordinate"},
        {"standard alphabet", jwkWith(goodJwk(), QStringLiteral("x"), QString(kGoodX).replace(u'_', u'/')),
         "invalid public key coordinate"},
        {"spare bits", jwkWith(goodJwk(), QStringLiteral("y"), kGoodY.left(42) + u'9'), "invalid public key coordinate"},
        {"x equals p", jwkWith(goodJwk(), QStringLiteral("x"), prime), "public key coordinate out of range"},
        {"off the curve", jwkWith(goodJwk(), QStringLiteral("y"), kGoodX), "public key point is not on P-256"},
        {"other curve", jwkWith(goodJwk(), QStringLiteral("crv"), QStringLiteral("P-384")), "unsupported public key"},
        {"no kty", JsonObject{{QStringLiteral("crv"), QStringLiteral("P-256")}}, "unsupported public key"},
    };
    for (const Refusal& refusal : refusals) {
        try {
            (void)ChatCryptoService::publicFingerprint(refusal.jwk);
            ADD_FAILURE() << refusal.name << " was accepted";
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(refusal.message)) << refusal.name;
        }
        EXPECT_EQ(ChatCryptoService::keyFingerprint(refusal.jwk), QString()) << refusal.name;
    }
}

TEST(LegacyPublicJwk, FingerprintsIgnoreExtraMembersAndStatedFingerprintsMustAgree)
{
    EXPECT_EQ(ChatCryptoService::publicFingerprint(goodJwk()), kGoodFingerprint);
    JsonObject extras = jwkWith(goodJwk(), QStringLiteral("alg"), QStringLiteral("ES256"));
    extras = withField(extras, QStringLiteral("key_ops"), JsonArray{});
    extras = withField(extras, QStringLiteral("x"), u' ' + kGoodX + u' ');
    EXPECT_EQ(ChatCryptoService::publicFingerprint(extras), kGoodFingerprint);

    const JsonObject wrapped{{QStringLiteral("public_key_jwk"), writeJsonString(goodJwk())},
                             {QStringLiteral("public_key_fingerprint"), kGoodFingerprint}};
    EXPECT_EQ(ChatCryptoService::keyFingerprint(wrapped), kGoodFingerprint);
    const JsonObject disagreeing = withField(wrapped, QStringLiteral("public_key_fingerprint"), QString(64, u'0'));
    EXPECT_EQ(ChatCryptoService::keyFingerprint(disagreeing), QString());
}

TEST(LegacyPublicJwk, SignaturesOfTheReferenceVerifyRawAndDerUntilTheBundleChanges)
{
    const JsonObject bundle{{QStringLiteral("version"), 3},
                            {QStringLiteral("context"), QStringLiteral("vesk-chat-message-v3")},
                            {QStringLiteral("sender_id"), QStringLiteral("17")},
                            {QStringLiteral("text"), QStringLiteral("привет")}};
    const JsonObject signedBy = test::askCryptoReference(JsonObject{{QStringLiteral("op"), QStringLiteral("legacy_sign_bundle")},
                                                                    {QStringLiteral("bundle"), bundle},
                                                                    {QStringLiteral("ciphertext"), QStringLiteral("Y2lwaGVy")},
                                                                    {QStringLiteral("iv"), QStringLiteral("bm9uY2U")}});
    const JsonObject jwk = signedBy.value(u"jwk").toObject();
    EXPECT_EQ(ChatCryptoService::publicFingerprint(jwk), signedBy.value(u"fingerprint").toString());
    test::writeCryptoArtifact(QStringLiteral("legacy/reference_signature.json"), writeJson(signedBy));

    LegacyFixture f;
    for (const char* form : {"raw", "der"}) {
        const JsonObject signedBundle
            = withField(bundle, QStringLiteral("sender_signature"), signedBy.value(QString::fromLatin1(form)).toString());
        EXPECT_TRUE(f.service.verifySignedPayload(jwk, signedBundle, QStringLiteral("Y2lwaGVy"), QStringLiteral("bm9uY2U")))
            << form;
        EXPECT_FALSE(f.service.verifySignedPayload(jwk, withField(signedBundle, QStringLiteral("sender_id"), QStringLiteral("18")),
                                                   QStringLiteral("Y2lwaGVy"), QStringLiteral("bm9uY2U")))
            << form;
        EXPECT_FALSE(f.service.verifySignedPayload(jwk, signedBundle, QStringLiteral("Y2lwaGVz"), QStringLiteral("bm9uY2U")))
            << form;
        EXPECT_FALSE(f.service.verifySignedPayload(goodJwk(), signedBundle, QStringLiteral("Y2lwaGVy"),
                                                   QStringLiteral("bm9uY2U")))
            << form;
    }
    EXPECT_FALSE(f.service.verifySignedPayload(jwk, bundle, QStringLiteral("Y2lwaGVy"), QStringLiteral("bm9uY2U")));
}

class PeerPins : public ::testing::Test {
protected:
    bool check(const JsonObject& key, QStringList legacy = {})
    {
        return blockingWait(f.service.verifyAndPinPeerKey(key, std::move(legacy), QStringLiteral(" peer "),
                                                         QStringLiteral("me")));
    }

    LegacyFixture f;
    const QString pinKey = QStringLiteral("vesk_chat_peer_identity_v2:me:peer");
    JsonObject otherKey = blockingWait(f.service.ensurePublicKeyJwk(QStringLiteral("other")));
};

TEST_F(PeerPins, TheFirstCheckPinsAndAnotherKeyIsRefusedWithoutTouchingThePin)
{
    EXPECT_TRUE(check(goodJwk()));
    EXPECT_EQ(f.store.values.value(pinKey), kGoodFingerprint);
    EXPECT_TRUE(check(goodJwk()));
    EXPECT_FALSE(check(otherKey));
    EXPECT_EQ(f.store.values.value(pinKey), kGoodFingerprint);
    EXPECT_EQ(f.writesOf(pinKey), 1);
}

TEST_F(PeerPins, LegacyPinsRefuseAnotherKeyAndMatchingOnesWriteTheMissingPin)
{
    f.store.values.insert(QStringLiteral("vesk_dm_peer_key_v1:me:dm-1"), kGoodFingerprint);
    f.store.values.insert(QStringLiteral("vesk_dm_peer_key_v1:me:dm-2"), QString(64, u'a'));
    EXPECT_FALSE(check(goodJwk(), {QStringLiteral("dm-2")}));
    EXPECT_FALSE(f.store.values.contains(pinKey));
    EXPECT_TRUE(check(goodJwk(), {QStringLiteral(" dm-1 "), QString(), QStringLiteral("dm-1")}));
    EXPECT_EQ(f.store.values.value(pinKey), kGoodFingerprint);
    EXPECT_FALSE(check(goodJwk(), {QStringLiteral("dm-1"), QStringLiteral("dm-2")}));
}

TEST_F(PeerPins, TwoConcurrentChecksOfDifferentKeysPinTheFirst)
{
    f.store.gate = std::make_shared<OneShot<void>>();
    QCoro::Task<bool> first = f.service.verifyAndPinPeerKey(goodJwk(), {}, QStringLiteral("peer"), QStringLiteral("me"));
    QCoro::Task<bool> second = f.service.verifyAndPinPeerKey(otherKey, {}, QStringLiteral("peer"), QStringLiteral("me"));
    f.store.gate->complete();
    EXPECT_TRUE(blockingWait(std::move(first)));
    EXPECT_FALSE(blockingWait(std::move(second)));
    EXPECT_EQ(f.store.values.value(pinKey), kGoodFingerprint);
    EXPECT_TRUE(f.runtime.peerPinTails.isEmpty());
}

TEST_F(PeerPins, BlankOwnerOrPeerAndAStoreFailureNeverPin)
{
    EXPECT_FALSE(blockingWait(f.service.verifyAndPinPeerKey(goodJwk(), {}, QStringLiteral(" "), QStringLiteral("me"))));
    EXPECT_FALSE(blockingWait(f.service.verifyAndPinPeerKey(goodJwk(), {}, QStringLiteral("p"), QString())));
    f.store.failReads = true;
    EXPECT_ANY_THROW((void)check(goodJwk()));
    EXPECT_TRUE(f.runtime.peerPinTails.isEmpty());
}

} // namespace
} // namespace vesk
