// Texts, attachments and call signals of the older P-256 scheme, made by
// the Python reference for this service's own identity, and each check of
// the reading made to fail.
#include "core/crypto/chat_crypto_service.h"
#include "core/json/json_writer.h"
#include "core/util/async/blocking_wait.h"
#include "tests/core/crypto/chunked_file_fixture.h"
#include "tests/core/crypto/crypto_test_support.h"

#include <QFile>

namespace vesk::test {
namespace {

const QString kOwn = QStringLiteral("u-1");
const QString kPeer = QStringLiteral("u-2");
const QString kMessageLabel = QStringLiteral("vesk-chat-message-v3");
const QString kFileLabel = QStringLiteral("vesk-chat-attachment-v3");

class LegacyMessages : public ChunkedFileFixture {
protected:
    void SetUp() override
    {
        ownJwk = blockingWait(service.ensurePublicKeyJwk(kOwn));
        ownFingerprint = blockingWait(service.ensurePublicFingerprint(kOwn));
    }

    JsonObject routing(int version, const QString& context, const QString& conversation, const QString& sender,
                       JsonArray recipients, JsonObject fingerprints) const
    {
        return JsonObject{{QStringLiteral("version"), version},
                          {QStringLiteral("context"), context},
                          {QStringLiteral("conversation_id"), conversation},
                          {QStringLiteral("client_message_id"), QStringLiteral("m-1")},
                          {QStringLiteral("sender_id"), sender},
                          {QStringLiteral("recipient_ids"), std::move(recipients)},
                          {QStringLiteral("message_type"), QStringLiteral("text")},
                          {QStringLiteral("recipient_key_fingerprints"), std::move(fingerprints)}};
    }

    JsonObject directBundle(int version = 3, const QString& context = kMessageLabel) const
    {
        return routing(version, context, QStringLiteral("c-1"), kPeer, JsonArray{kOwn},
                       JsonObject{{kOwn, ownFingerprint}});
    }

    JsonObject groupBundle(int version = 2, const QString& context = kMessageLabel) const
    {
        return routing(version, context, QStringLiteral("g-1"), kPeer, JsonArray{kOwn, QStringLiteral("u-3")},
                       JsonObject{{kOwn, ownFingerprint}, {QStringLiteral("u-3"), QString(64, u'0')}});
    }

    static JsonObject message(JsonObject bundle, JsonObject wraps, const QString& text, JsonObject extra = {})
    {
        return JsonObject{{QStringLiteral("kind"), QStringLiteral("message")}, {QStringLiteral("label"), kMessageLabel},
                          {QStringLiteral("bundle"), std::move(bundle)}, {QStringLiteral("wraps"), std::move(wraps)},
                          {QStringLiteral("plaintext"), text}, {QStringLiteral("extra"), std::move(extra)}};
    }

    JsonObject file(JsonObject bundle, JsonObject wraps, const QString& name, qint64 chunk = 4,
                    bool upperDigest = false)
    {
        bundle.insert(QStringLiteral("file_format"), QStringLiteral("vesk-chunked-aes-gcm-v1"));
        return JsonObject{{QStringLiteral("kind"), QStringLiteral("file")},
                          {QStringLiteral("label"), kFileLabel},
                          {QStringLiteral("bundle"), std::move(bundle)},
                          {QStringLiteral("wraps"), std::move(wraps)},
                          {QStringLiteral("source"), writeSource(fileBytes, QStringLiteral("legacy-source.bin"))},
                          {QStringLiteral("output"), folder.filePath(name)},
                          {QStringLiteral("chunk_size"), chunk},
                          {QStringLiteral("upper_digest"), upperDigest}};
    }

    // Asks the reference for the items; keeps its sender key.
    JsonArray make(const JsonArray& items)
    {
        const JsonObject answer = askCryptoReference(JsonObject{{QStringLiteral("op"), QStringLiteral("legacy_items")},
                                                                {QStringLiteral("reader_jwk"), ownJwk},
                                                                {QStringLiteral("items"), items}});
        senderKey = answer.value(u"sender_jwk").toObject();
        writeCryptoArtifact(QStringLiteral("legacy/items.json"), writeJson(answer));
        return answer.value(u"items").toArray();
    }

    std::optional<QString> text(const JsonValue& item, const QString& recipient = kOwn, const QString& sender = kPeer)
    {
        return blockingWait(service.decryptText(QStringLiteral("m-1"), QStringLiteral("c-1"), QStringLiteral("text"),
                                                recipient, sender, senderKey,
                                                item.toObject().value(u"message").toObject(), kOwn));
    }

    std::optional<QString> groupText(const JsonValue& item)
    {
        return blockingWait(service.decryptGroupText(QStringLiteral("m-1"), QStringLiteral("g-1"), QStringLiteral("text"),
                                                     kPeer, senderKey, item.toObject().value(u"message").toObject(),
                                                     kOwn));
    }

    std::optional<QString> directFile(const JsonValue& item, const QString& name)
    {
        const JsonObject made = item.toObject();
        return blockingWait(service.decryptFile(made.value(u"bundle").toObject(), folder.filePath(name),
                                                QStringLiteral("m-1"), QStringLiteral("c-1"), QStringLiteral("text"),
                                                kOwn, kPeer, senderKey, QStringLiteral("t x.t!"), false,
                                                made.value(u"nonce_prefix").toString(), kOwn));
    }

    QByteArray fileBytes = QByteArrayLiteral("0123456789");
    JsonObject ownJwk;
    QString ownFingerprint;
    JsonObject senderKey;
};

TEST_F(LegacyMessages, DirectAndGroupTextsFilesAndSignalsAreRead)
{
    const JsonArray items = make(JsonArray{
        message(directBundle(), JsonObject{{QStringLiteral("recipient_wrap"), QStringLiteral("reader")}},
                QStringLiteral("Привет, мир")),
        message(groupBundle(),
                JsonObject{{QStringLiteral("recipient_wraps"),
                            JsonObject{{kOwn, QStringLiteral("reader")}, {QStringLiteral("u-3"), QStringLiteral("other")}}}},
                QStringLiteral("Всем привет")),
        file(directBundle(3, kFileLabel), JsonObject{{QStringLiteral("recipient_wrap"), QStringLiteral("reader")}},
             QStringLiteral("direct.e2ee")),
        file(groupBundle(2, kFileLabel),
             JsonObject{{QStringLiteral("recipient_wraps"), JsonObject{{kOwn, QStringLiteral("reader")}}}},
             QStringLiteral("group.e2ee")),
    });
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(text(items[0]), QStringLiteral("Привет, мир"));
    EXPECT_EQ(groupText(items[1]), QStringLiteral("Всем привет"));
    EXPECT_EQ(text(items[1]), std::nullopt) << "a group text is no direct one";

    const std::optional<QString> direct = directFile(items[2], QStringLiteral("direct.e2ee"));
    ASSERT_TRUE(direct.has_value());
    EXPECT_TRUE(direct->endsWith(QStringLiteral(".txt"))) << direct->toStdString();
    EXPECT_TRUE(readAll(*direct) == fileBytes);
    EXPECT_TRUE(service.canonicalTemporaryPlaintext(*direct).has_value());

    const JsonObject group = items[3].toObject();
    const std::optional<QString> groupFile = blockingWait(service.decryptGroupFile(
        group.value(u"bundle").toObject(), folder.filePath(QStringLiteral("group.e2ee")), QStringLiteral("m-1"),
        QStringLiteral("g-1"), QStringLiteral("text"), kPeer, senderKey, QStringLiteral("bin"), false,
        group.value(u"nonce_prefix").toString(), kOwn));
    ASSERT_TRUE(groupFile.has_value());
    EXPECT_TRUE(readAll(*groupFile) == fileBytes);
}

TEST_F(LegacyMessages, AnOwnMessageIsReadThroughTheSenderWrapWithoutTheRecipientCheck)
{
    JsonObject bundle = routing(3, kMessageLabel, QStringLiteral("c-1"), kOwn, JsonArray{kPeer},
                                JsonObject{{kPeer, QString(64, u'f')}});
    const JsonArray items = make(JsonArray{
        message(bundle,
                JsonObject{{QStringLiteral("sender_wrap"), QStringLiteral("reader")},
                           {QStringLiteral("recipient_wrap"), QStringLiteral("other")}},
                QStringLiteral("Моё"), JsonObject{{QStringLiteral("is_own"), true}}),
        message(bundle,
                JsonObject{{QStringLiteral("sender_wrap"), QStringLiteral("reader")},
                           {QStringLiteral("recipient_wrap"), QStringLiteral("other")}},
                QStringLiteral("Моё"), JsonObject{{QStringLiteral("mine"), true}}),
        message(bundle,
                JsonObject{{QStringLiteral("sender_wrap"), QStringLiteral("reader")},
                           {QStringLiteral("recipient_wrap"), QStringLiteral("other")}},
                QStringLiteral("Моё")),
    });
    EXPECT_EQ(text(items[0], kPeer, kOwn), QStringLiteral("Моё"));
    EXPECT_EQ(text(items[1], kPeer, kOwn), QStringLiteral("Моё"));
    EXPECT_EQ(text(items[2], kPeer, kOwn), std::nullopt) << "not own: the recipient wrap is not ours";
}

TEST_F(LegacyMessages, EachCheckMadeToFailGivesNull)
{
    const JsonArray items = make(JsonArray{
        message(directBundle(2), JsonObject{{QStringLiteral("recipient_wrap"), QStringLiteral("reader")}},
                QStringLiteral("версия")),
        message(groupBundle(3),
                JsonObject{{QStringLiteral("recipient_wraps"), JsonObject{{kOwn, QStringLiteral("reader")}}}},
                QStringLiteral("версия")),
        message(directBundle(), JsonObject{{QStringLiteral("recipient_wrap"), QStringLiteral("reader")}}, QString()),
        file(directBundle(3, kFileLabel), JsonObject{{QStringLiteral("recipient_wrap"), QStringLiteral("reader")}},
             QStringLiteral("upper.e2ee"), 4, true),
        file([&] {
                 JsonObject bundle = directBundle(3, kFileLabel);
                 bundle.insert(QStringLiteral("chunk_count"), 2);
                 return bundle;
             }(),
             JsonObject{{QStringLiteral("recipient_wrap"), QStringLiteral("reader")}}, QStringLiteral("count.e2ee")),
        file(directBundle(3, kFileLabel), JsonObject{{QStringLiteral("recipient_wrap"), QStringLiteral("reader")}},
             QStringLiteral("extra.e2ee")),
        file(directBundle(3, kFileLabel), JsonObject{{QStringLiteral("recipient_wrap"), QStringLiteral("reader")}},
             QStringLiteral("huge.e2ee"), 1'048'577),
        message(directBundle(), JsonObject{{QStringLiteral("recipient_wrap"), QStringLiteral("reader")}},
                QStringLiteral("подпись")),
    });
    EXPECT_EQ(text(items[0]), std::nullopt) << "a direct bundle of version 2";
    EXPECT_EQ(groupText(items[1]), std::nullopt) << "a group bundle of version 3";
    EXPECT_EQ(items[2].toObject().value(u"message").toObject().value(u"ciphertext").toString().size(), 24);
    EXPECT_EQ(text(items[2]), std::nullopt) << "a 16-byte ciphertext";
    EXPECT_EQ(directFile(items[3], QStringLiteral("upper.e2ee")), std::nullopt) << "an upper-case digest";
    EXPECT_EQ(directFile(items[4], QStringLiteral("count.e2ee")), std::nullopt) << "10 bytes in 4-byte chunks, count 2";
    {
        QFile extra(folder.filePath(QStringLiteral("extra.e2ee")));
        ASSERT_TRUE(extra.open(QIODevice::Append));
        extra.write("x");
    }
    EXPECT_EQ(directFile(items[5], QStringLiteral("extra.e2ee")), std::nullopt) << "one byte after the last tag";
    EXPECT_EQ(directFile(items[6], QStringLiteral("huge.e2ee")), std::nullopt) << "a chunk size of 1,048,577";
    EXPECT_TRUE(plaintextFiles().isEmpty());

    JsonObject unsigned_ = items[7].toObject().value(u"message").toObject();
    JsonObject bundle = unsigned_.value(u"e2ee_bundle").toObject();
    bundle.insert(QStringLiteral("sender_id"), QStringLiteral("u-9"));
    unsigned_.insert(QStringLiteral("e2ee_bundle"), bundle);
    EXPECT_EQ(blockingWait(service.decryptText(QStringLiteral("m-1"), QStringLiteral("c-1"), QStringLiteral("text"), kOwn,
                                               QStringLiteral("u-9"), senderKey, unsigned_, kOwn)),
              std::nullopt)
        << "a changed bundle no longer matches its signature";
    EXPECT_EQ(text(items[7]), QStringLiteral("подпись"));
}

TEST_F(LegacyMessages, CallSignalsMatchTheirCallAndTypeWithoutCase)
{
    const JsonArray items = make(JsonArray{JsonObject{
        {QStringLiteral("kind"), QStringLiteral("call")},
        {QStringLiteral("label"), QStringLiteral("Vesk Call Signal E2EE v1")},
        {QStringLiteral("bundle"), JsonObject{{QStringLiteral("context"), QStringLiteral("Vesk Call Signal E2EE v1")},
                                              {QStringLiteral("call_id"), QStringLiteral("call-1")},
                                              {QStringLiteral("signal_type"), QStringLiteral("Offer")},
                                              {QStringLiteral("recipient_key_fingerprint"), ownFingerprint}}},
        {QStringLiteral("wraps"), JsonObject{{QStringLiteral("recipient_wrap"), QStringLiteral("reader")}}},
        {QStringLiteral("plaintext"), QStringLiteral("{\"sdp\":\"v=0\"}")}}});
    const JsonObject payload = items[0].toObject().value(u"message").toObject();
    const std::optional<JsonObject> signal = blockingWait(
        service.decryptCallSignal(QStringLiteral(" call-1 "), payload, senderKey, QStringLiteral("OFFER"), kOwn));
    ASSERT_TRUE(signal.has_value());
    EXPECT_EQ(signal->value(u"sdp").toString(), QStringLiteral("v=0"));
    EXPECT_EQ(blockingWait(service.decryptCallSignal(QStringLiteral("call-2"), payload, senderKey, QStringLiteral("offer"),
                                                     kOwn)),
              std::nullopt);
    EXPECT_EQ(blockingWait(service.decryptCallSignal(QStringLiteral("call-1"), payload, senderKey, QStringLiteral("answer"),
                                                     kOwn)),
              std::nullopt);
    EXPECT_EQ(blockingWait(service.decryptCallSignal(QStringLiteral("call-1"), payload, senderKey, QStringLiteral("offer"),
                                                     QStringLiteral("u-7"))),
              std::nullopt)
        << "another reader's fingerprint";
}

} // namespace
} // namespace vesk::test
