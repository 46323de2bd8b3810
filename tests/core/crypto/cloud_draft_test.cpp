// Cloud drafts sealed and opened through the service, both ways with the
// Python reference.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_cloud_draft.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/json/json_writer.h"
#include "tests/core/crypto/crypto_test_support.h"
#include "tests/core/crypto/e2ee_test_support.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::askCryptoReference;
using test::failureOf;
using Service = ChatE2EEV4Service;

constexpr qint64 kDraftUser = 42;
const QString kDraftConversation = QStringLiteral("dm:42:77");

class CloudDraftTest : public ::testing::Test, protected test::E2eeServiceFixture {
protected:
    void SetUp() override { blockingWait(service->writeAccountIdentity(kDraftUser, identity)); }

    Ed25519KeyPair identity = Ed25519KeyPair::fromSeed(QByteArray::fromHex(
        "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"));
    JsonObject draft{{QStringLiteral("text"), QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440!")},
                     {QStringLiteral("reply_to"), 17},
                     {QStringLiteral("mentions"), JsonArray{QStringLiteral("@\u0430\u043d\u043d\u0430")}}};

    JsonObject seal() { return blockingWait(service->encryptCloudDraft(draft, kDraftConversation, kDraftUser)); }
    [[nodiscard]] QString seedHex() const { return QString::fromLatin1(identity.seed().view().toByteArray().toHex()); }
    [[nodiscard]] int storeReads() const
    {
        return int(std::count_if(store->calls.begin(), store->calls.end(),
                                 [](const auto& call) { return call.operation == SecureStoreOperation::Read; }));
    }
};

TEST_F(CloudDraftTest, OursOpenInTheReferenceAndTheReferencesOpenHere)
{
    const JsonObject sealed = seal();
    EXPECT_EQ(sealed.keys(), (QStringList{QStringLiteral("version"), QStringLiteral("nonce"), QStringLiteral("ciphertext"),
                                          QStringLiteral("mac")}));
    EXPECT_EQ(sealed.value(u"version"), JsonValue(1));
    const JsonObject opened = askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("open_draft")}, {QStringLiteral("sealed"), sealed},
        {QStringLiteral("seed_hex"), seedHex()}, {QStringLiteral("user_id"), kDraftUser},
        {QStringLiteral("conversation_id"), kDraftConversation}});
    EXPECT_EQ(opened.value(u"draft").toObject(), draft);
    const JsonObject theirs = askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("seal_draft")}, {QStringLiteral("draft"), draft},
        {QStringLiteral("seed_hex"), seedHex()}, {QStringLiteral("user_id"), kDraftUser},
        {QStringLiteral("conversation_id"), kDraftConversation}, {QStringLiteral("nonce_hex"), QStringLiteral("000102030405060708090a0b")}})
                                  .value(u"sealed")
                                  .toObject();
    test::writeCryptoArtifact(QStringLiteral("drafts/ours.json"), writeJson(sealed));
    test::writeCryptoArtifact(QStringLiteral("drafts/reference.json"), writeJson(theirs));
    const JsonObject back = blockingWait(service->decryptCloudDraft(theirs, kDraftConversation, kDraftUser));
    EXPECT_EQ(back, draft);
    // Cyrillic comes back unchanged, and the keys in their order.
    EXPECT_EQ(back.value(u"text").toString(), draft.value(u"text").toString());
    EXPECT_EQ(back.keys(), draft.keys());
}

TEST_F(CloudDraftTest, EachSealingHasItsOwnNonceAndBothOpen)
{
    const JsonObject first = seal();
    const JsonObject second = seal();
    EXPECT_NE(first.value(u"nonce"), second.value(u"nonce"));
    EXPECT_NE(first.value(u"ciphertext"), second.value(u"ciphertext"));
    EXPECT_EQ(blockingWait(service->decryptCloudDraft(first, kDraftConversation, kDraftUser)), draft);
    EXPECT_EQ(blockingWait(service->decryptCloudDraft(second, kDraftConversation, kDraftUser)), draft);
}

TEST_F(CloudDraftTest, AnotherConversationUserOrIdentityDoesNotOpen)
{
    const JsonObject sealed = seal();
    const QString authentication = QStringLiteral("AeadAuthenticationError");
    EXPECT_TRUE(failureOf(service->decryptCloudDraft(sealed, QStringLiteral("dm:42:78"), kDraftUser)).contains(authentication));
    // User 43 holds the same identity: only the associated data differs.
    blockingWait(service->writeAccountIdentity(kDraftUser + 1, identity));
    EXPECT_TRUE(failureOf(service->decryptCloudDraft(sealed, kDraftConversation, kDraftUser + 1)).contains(authentication));
    // After an identity reset earlier drafts no longer open.
    blockingWait(service->writeAccountIdentity(kDraftUser, Ed25519KeyPair::generate(random)));
    EXPECT_TRUE(failureOf(service->decryptCloudDraft(sealed, kDraftConversation, kDraftUser)).contains(authentication));
}

TEST_F(CloudDraftTest, VersionsAndFieldsAreCheckedAndFailuresChangeNothing)
{
    const JsonObject sealed = seal();
    const auto with = [&](const QString& key, const JsonValue& value) {
        JsonObject changed = sealed;
        if (value.isNull()) {
            changed.remove(key);
        } else {
            changed.insert(key, value);
        }
        return changed;
    };
    QByteArray tag = b64decodeStrict(sealed.value(u"mac").toString());
    tag[0] = char(tag[0] ^ 0x80);
    const QString unsupported = QStringLiteral("ChatE2EEV4Exception: unsupported_draft_encryption");
    const struct {
        const char* name;
        JsonObject sealed;
        QString failure; // empty: opens
        bool readsTheStore;
    } cases[] = {
        {"version 1.0", with(QStringLiteral("version"), 1.0), QString(), true},
        {"version 1.9", with(QStringLiteral("version"), 1.9), QString(), true},
        {"version 2", with(QStringLiteral("version"), 2), unsupported, false},
        {"version 0", with(QStringLiteral("version"), 0), unsupported, false},
        {"no version", with(QStringLiteral("version"), JsonValue()), unsupported, false},
        {"version as text", with(QStringLiteral("version"), QStringLiteral("1")),
         QStringLiteral("Invalid argument(s): cloud draft version is not a number"), false},
        {"version as a list", with(QStringLiteral("version"), JsonArray{1}),
         QStringLiteral("Invalid argument(s): cloud draft version is not a number"), false},
        {"a padded mac", with(QStringLiteral("mac"), sealed.value(u"mac").toString() + QStringLiteral("=")),
         QStringLiteral("FormatException: invalid base64url"), true},
        {"a short nonce", with(QStringLiteral("nonce"), b64(QByteArray(11, 1))), QStringLiteral("AeadAuthenticationError"),
         true},
        {"a changed mac", with(QStringLiteral("mac"), b64(tag)), QStringLiteral("AeadAuthenticationError"), true},
        {"no ciphertext", with(QStringLiteral("ciphertext"), JsonValue()), QStringLiteral("FormatException: invalid base64url"),
         true},
    };
    for (const auto& c : cases) {
        store->calls.clear();
        const QHash<QString, QString> before = store->values;
        const QString failure = failureOf(service->decryptCloudDraft(c.sealed, kDraftConversation, kDraftUser));
        if (c.failure.isEmpty()) {
            EXPECT_EQ(failure, QStringLiteral("no failure")) << c.name;
        } else {
            EXPECT_TRUE(failure.contains(c.failure)) << c.name << ": " << failure.toStdString();
        }
        EXPECT_EQ(storeReads() > 0, c.readsTheStore) << c.name;
        EXPECT_EQ(store->values, before) << c.name;
        for (const auto& call : store->calls) {
            EXPECT_EQ(call.operation, SecureStoreOperation::Read) << c.name;
        }
    }
}

TEST_F(CloudDraftTest, WithoutAnAccountIdentityNothingIsSealedOrOpened)
{
    const JsonObject sealed = seal();
    store->values.clear();
    const QString unavailable = QStringLiteral("ChatE2EEV4Exception: draft_encryption_key_unavailable");
    EXPECT_EQ(failureOf(service->encryptCloudDraft(draft, kDraftConversation, kDraftUser)), unavailable);
    EXPECT_EQ(failureOf(service->decryptCloudDraft(sealed, kDraftConversation, kDraftUser)), unavailable);
    EXPECT_TRUE(store->values.isEmpty());
}

TEST_F(CloudDraftTest, APlaintextThatIsNotAnObjectIsAnInvalidDraft)
{
    const JsonObject theirs = askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("seal_draft")}, {QStringLiteral("draft"), JsonArray{1, 2}},
        {QStringLiteral("seed_hex"), seedHex()}, {QStringLiteral("user_id"), kDraftUser},
        {QStringLiteral("conversation_id"), kDraftConversation}, {QStringLiteral("nonce_hex"), QStringLiteral("0f0e0d0c0b0a090807060504")}})
                                  .value(u"sealed")
                                  .toObject();
    EXPECT_EQ(failureOf(service->decryptCloudDraft(theirs, kDraftConversation, kDraftUser)),
              QStringLiteral("ChatE2EEV4Exception: invalid_cloud_draft"));
}

} // namespace
} // namespace vesk
