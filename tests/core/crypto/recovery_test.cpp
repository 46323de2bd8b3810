// The recovery code and the recovery envelope, against the Python reference
// both ways. What was exchanged goes to the build's artifacts/crypto/recovery.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_recovery_service.h"
#include "core/json/json_writer.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "tests/core/crypto/crypto_test_support.h"
#include "tests/core/crypto/e2ee_test_support.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimer>

#include <limits>
#include <stdexcept>

namespace vesk {
namespace {

using test::askCryptoReference;
using test::failureOf;
using test::failureText;

constexpr qint64 kRecoveryUser = 42;

QByteArray secretOf(quint64 seed)
{
    SeededRandom random(seed);
    return random.bytes(32);
}

QString referenceCode(const QByteArray& secret)
{
    return askCryptoReference(JsonObject{{QStringLiteral("op"), QStringLiteral("recovery_code")},
                                         {QStringLiteral("secret_hex"), QString::fromLatin1(secret.toHex())}})
        .value(u"code")
        .toString();
}

// The reference's verdict on a typed code: the secret's hex, or its error.
QString referenceParse(const QString& code)
{
    try {
        return askCryptoReference(JsonObject{{QStringLiteral("op"), QStringLiteral("parse_recovery_code")},
                                             {QStringLiteral("code"), code}})
            .value(u"secret_hex")
            .toString();
    } catch (const std::runtime_error& error) {
        const QString text = QString::fromUtf8(error.what());
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("RecoveryError: ([a-z ]+)")).match(text);
        return match.hasMatch() ? match.captured(1) : text;
    }
}

// Ours in the same form: the secret's hex, or the format error's message.
QString ourParse(const QString& code)
{
    try {
        return QString::fromLatin1(ChatRecoveryService::parseSecret(code).bytes().view().toByteArray().toHex());
    } catch (const FormatError& error) {
        return error.message();
    }
}

TEST(RecoveryCode, CodesHaveElevenGroupsOfFiveAndEqualTheReferences)
{
    const QRegularExpression shape(QStringLiteral("^([0-9A-HJKMNP-TV-Z]{5}-){10}[0-9A-HJKMNP-TV-Z]{5}$"));
    QByteArray exchanged;
    for (const QByteArray& secret : {QByteArray(32, '\0'), QByteArray(32, '\xff'), secretOf(1), secretOf(2), secretOf(3)}) {
        const QString code = ChatRecoveryService::formatSecret(secret);
        EXPECT_EQ(code.size(), 65);
        EXPECT_TRUE(shape.match(code).hasMatch()) << code.toStdString();
        EXPECT_EQ(code, referenceCode(secret));
        EXPECT_EQ(ChatRecoveryService::parseSecret(code).bytes().view(), QByteArrayView(secret));
        exchanged += secret.toHex() + ' ' + code.toLatin1() + '\n';
    }
    test::writeCryptoArtifact(QStringLiteral("recovery/codes.txt"), exchanged);
    for (qsizetype size : {0, 31, 33}) {
        EXPECT_EQ(failureText([&] { static_cast<void>(ChatRecoveryService::formatSecret(QByteArray(size, 'a'))); }),
                  QStringLiteral("FormatException: invalid secret"));
    }
}

TEST(RecoveryCode, TypedVariantsParseToTheSameSecretAsTheReferenceDoes)
{
    const QByteArray secret = secretOf(7);
    const QString code = ChatRecoveryService::formatSecret(secret);
    const QString hex = QString::fromLatin1(secret.toHex());
    QString ambiguous = code;
    ambiguous.replace(u'0', u'O').replace(u'1', u'I');
    QString ambiguousL = code;
    ambiguousL.replace(u'1', u'l');
    const QString accepted[] = {
        code,
        code.toLower(),
        QString(code).replace(u'-', u' '),
        QString(code).remove(u'-'),
        QStringLiteral("  ") + QString(code).replace(u'-', QStringLiteral("\t\n ")) + QStringLiteral(" "),
        ambiguous,
        ambiguousL,
    };
    for (const QString& typed : accepted) {
        EXPECT_EQ(ourParse(typed), hex) << typed.toStdString();
        EXPECT_EQ(referenceParse(typed), hex) << typed.toStdString();
    }
    const QString compact = QString(code).remove(u'-');
    const struct {
        QString typed;
        QString error;
    } refused[] = {
        {compact.left(54), QStringLiteral("invalid recovery code length")},
        {compact + QStringLiteral("0"), QStringLiteral("invalid recovery code length")},
        {QString(), QStringLiteral("invalid recovery code length")},
        {QStringLiteral("U") + compact.mid(1), QStringLiteral("invalid recovery code")},
        {compact.left(20) + QStringLiteral("*") + compact.mid(21), QStringLiteral("invalid recovery code")},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(ourParse(c.typed), c.error) << c.typed.toStdString();
        EXPECT_EQ(referenceParse(c.typed), c.error) << c.typed.toStdString();
    }
}

TEST(RecoveryCode, OneChangedCharacterFailsTheChecksumOrThePadding)
{
    static const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
    const QString compact = ChatRecoveryService::formatSecret(secretOf(11)).remove(u'-');
    int paddingFailures = 0;
    for (qsizetype position = 0; position < compact.size(); ++position) {
        QString changed = compact;
        changed[position] = alphabet[(alphabet.indexOf(compact[position]) + 1) % 32];
        const QString ours = ourParse(changed);
        // The last character carries 2 data bits and 3 zero bits.
        const bool touchesPadding = position == compact.size() - 1 && (alphabet.indexOf(changed[position]) & 7) != 0;
        EXPECT_EQ(ours, touchesPadding ? QStringLiteral("invalid recovery code padding")
                                       : QStringLiteral("invalid recovery code checksum"))
            << position;
        paddingFailures += touchesPadding ? 1 : 0;
        if (position % 9 == 0 || touchesPadding) {
            EXPECT_EQ(referenceParse(changed), ours) << position;
        }
    }
    EXPECT_EQ(paddingFailures, 1);
}

TEST(RecoverySecret, IsRedactedAndRefusesOnceDestroyed)
{
    ChatRecoveryService recovery(SecureRandom::secure());
    ChatRecoverySecret secret = recovery.generateSecret();
    ASSERT_FALSE(secret.isDestroyed());
    const QByteArray bytes = secret.bytes().view().toByteArray();
    EXPECT_EQ(bytes.size(), 32);
    EXPECT_EQ(secret.toString(), QStringLiteral("ChatRecoverySecret(**redacted**)"));
    EXPECT_FALSE(secret.toString().contains(secret.formatted()));
    EXPECT_EQ(ChatRecoveryService::parseSecret(secret.formatted()).bytes().view(), QByteArrayView(bytes));
    secret.destroy();
    EXPECT_TRUE(secret.isDestroyed());
    EXPECT_EQ(secret.toString(), QStringLiteral("ChatRecoverySecret(**redacted**)"));
    EXPECT_EQ(failureText([&] { static_cast<void>(secret.bytes()); }),
              QStringLiteral("Bad state: recovery secret has been destroyed"));
    EXPECT_EQ(failureText([&] { static_cast<void>(secret.formatted()); }), QStringLiteral("FormatException: invalid secret"));
}

class RecoveryEnvelopeTest : public ::testing::Test {
protected:
    SeededRandom random{0x5EC};
    ChatRecoveryService recovery{random};
    Ed25519KeyPair identity = Ed25519KeyPair::fromSeed(secretOf(99));
    QString publicKey = b64(identity.publicKey());
    QByteArray secret = secretOf(100);

    // An envelope the reference sealed for `bindUser`, under `kdf`.
    ChatRecoveryEnvelope referenceEnvelope(const QString& kdf, qint64 bindUser = kRecoveryUser)
    {
        const JsonObject answer = askCryptoReference(JsonObject{
            {QStringLiteral("op"), QStringLiteral("create_envelope")},
            {QStringLiteral("seed_hex"), QString::fromLatin1(identity.seed().view().toByteArray().toHex())},
            {QStringLiteral("user_id"), kRecoveryUser},
            {QStringLiteral("signing_user_id"), bindUser},
            {QStringLiteral("secret_hex"), QString::fromLatin1(secret.toHex())},
            {QStringLiteral("salt_hex"), QString::fromLatin1(secretOf(101).toHex())},
            {QStringLiteral("nonce_hex"), QString::fromLatin1(secretOf(102).left(12).toHex())},
            {QStringLiteral("kdf"), kdf},
        });
        EXPECT_EQ(answer.value(u"public_key").toString(), publicKey);
        test::writeCryptoArtifact(QStringLiteral("recovery/reference_%1_user%2.json").arg(kdf).arg(bindUser),
                                  writeJson(answer.value(u"envelope")));
        return ChatRecoveryEnvelope::fromJson(answer.value(u"envelope").toObject());
    }

    QString open(const ChatRecoveryEnvelope& envelope, const ChatRecoverySecret& with, qint64 userId = kRecoveryUser,
                 QString key = {})
    {
        return failureOf(recovery.openEnvelope(key.isNull() ? publicKey : key, envelope, with, userId));
    }
};

TEST_F(RecoveryEnvelopeTest, ReferenceEnvelopesOpenHereUnderBothDescriptors)
{
    const QString code = ChatRecoveryService::formatSecret(secret);
    for (const QString& kdf : {QStringLiteral("current"), QStringLiteral("argon2id")}) {
        const ChatRecoveryEnvelope envelope = referenceEnvelope(kdf);
        envelope.validate();
        const ChatRecoverySecret typed = ChatRecoveryService::parseSecret(code.toLower());
        const Ed25519KeyPair recovered = blockingWait(recovery.openEnvelope(publicKey, envelope, typed, kRecoveryUser));
        EXPECT_EQ(recovered.seed().view(), identity.seed().view()) << kdf.toStdString();
        EXPECT_EQ(recovered.publicKey(), identity.publicKey());
    }
}

TEST_F(RecoveryEnvelopeTest, OurEnvelopesOpenInTheReferenceAndHere)
{
    ChatRecoveryCreateResult created = blockingWait(recovery.createEnvelope(identity, kRecoveryUser));
    const JsonObject json = created.envelope.toJson();
    EXPECT_EQ(json.keys(), (QStringList{QStringLiteral("version"), QStringLiteral("kdf"), QStringLiteral("salt"),
                                        QStringLiteral("nonce"), QStringLiteral("envelope"), QStringLiteral("signature")}));
    EXPECT_EQ(json.value(u"kdf").toObject(), ChatRecoveryEnvelope::currentDescriptor());
    const QString code = created.secret.formatted();
    test::writeCryptoArtifact(QStringLiteral("recovery/ours.json"), writeJson(json));
    test::writeCryptoArtifact(QStringLiteral("recovery/ours_code.txt"), code.toLatin1());
    const JsonObject answer = askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("open_envelope")},
        {QStringLiteral("public_key"), publicKey},
        {QStringLiteral("envelope"), json},
        {QStringLiteral("code"), code},
        {QStringLiteral("user_id"), kRecoveryUser},
    });
    EXPECT_EQ(answer.value(u"seed_hex").toString(), QString::fromLatin1(identity.seed().view().toByteArray().toHex()));
    const Ed25519KeyPair recovered = blockingWait(recovery.openEnvelope(
        publicKey, ChatRecoveryEnvelope::fromJson(json), ChatRecoveryService::parseSecret(code), kRecoveryUser));
    EXPECT_EQ(recovered.publicKey(), identity.publicKey());
    // A second envelope has a new secret, salt and nonce.
    ChatRecoveryCreateResult again = blockingWait(recovery.createEnvelope(identity, kRecoveryUser));
    EXPECT_NE(again.secret.formatted(), code);
    EXPECT_NE(again.envelope.salt, created.envelope.salt);
    EXPECT_NE(again.envelope.nonce, created.envelope.nonce);
}

TEST_F(RecoveryEnvelopeTest, BadEnvelopesAndRequestsFailWithTheirErrors)
{
    ChatRecoveryCreateResult created = blockingWait(recovery.createEnvelope(identity, kRecoveryUser));
    const JsonObject sound = created.envelope.toJson();
    const auto with = [&](const QString& key, const JsonValue& value) {
        JsonObject changed = sound;
        changed.insert(key, value);
        return ChatRecoveryEnvelope::fromJson(changed);
    };
    JsonObject reordered;
    const JsonObject descriptor = ChatRecoveryEnvelope::currentDescriptor();
    for (qsizetype i = descriptor.keys().size() - 1; i >= 0; --i) {
        reordered.insert(descriptor.keys()[i], descriptor.value(descriptor.keys()[i]));
    }
    JsonObject wide = descriptor;
    wide.insert(QStringLiteral("output_bytes"), 64);
    JsonObject asDouble = descriptor;
    asDouble.insert(QStringLiteral("version"), 1.0);
    // What "version": 8e999 from the service reads as.
    JsonObject infinite = descriptor;
    infinite.insert(QStringLiteral("version"), std::numeric_limits<double>::infinity());
    const QByteArray sealed = b64decodeStrict(created.envelope.envelope);
    QByteArray flipped = sealed;
    flipped[3] = char(flipped[3] ^ 1);
    ChatRecoverySecret destroyed = ChatRecoveryService::parseSecret(created.secret.formatted());
    destroyed.destroy();
    const ChatRecoverySecret wrong = recovery.generateSecret();
    const QString ok = QStringLiteral("no failure");
    const struct {
        const char* name;
        ChatRecoveryEnvelope envelope;
        const ChatRecoverySecret* secret;
        qint64 userId;
        QString publicKey;
        QString failure;
    } cases[] = {
        {"sound", created.envelope, &created.secret, kRecoveryUser, publicKey, ok},
        {"reordered descriptor", with(QStringLiteral("kdf"), reordered), &created.secret, kRecoveryUser, publicKey, ok},
        {"output_bytes 64", with(QStringLiteral("kdf"), wide), &created.secret, kRecoveryUser, publicKey,
         QStringLiteral("FormatException: unsupported recovery envelope")},
        {"a version 1.0 in the descriptor", with(QStringLiteral("kdf"), asDouble), &created.secret, kRecoveryUser, publicKey,
         QStringLiteral("FormatException: unsupported recovery envelope")},
        {"an infinite version in the descriptor", with(QStringLiteral("kdf"), infinite), &created.secret, kRecoveryUser,
         publicKey, QStringLiteral("FormatException: unsupported recovery envelope")},
        {"version 0", with(QStringLiteral("version"), 0), &created.secret, kRecoveryUser, publicKey,
         QStringLiteral("FormatException: unsupported recovery envelope")},
        {"a short signature", with(QStringLiteral("signature"), b64(QByteArray(63, 1))), &created.secret, kRecoveryUser,
         publicKey, QStringLiteral("FormatException: unsupported recovery envelope")},
        {"a padded signature", with(QStringLiteral("signature"), created.envelope.signature + QStringLiteral("=")),
         &created.secret, kRecoveryUser, publicKey, QStringLiteral("FormatException: invalid base64url")},
        {"a short salt", with(QStringLiteral("salt"), b64(QByteArray(31, 1))), &created.secret, kRecoveryUser, publicKey,
         QStringLiteral("FormatException: invalid recovery envelope")},
        {"a tag alone", with(QStringLiteral("envelope"), b64(QByteArray(16, 1))), &created.secret, kRecoveryUser, publicKey,
         QStringLiteral("FormatException: invalid recovery envelope")},
        {"a changed ciphertext", with(QStringLiteral("envelope"), b64(flipped)), &created.secret, kRecoveryUser, publicKey,
         QStringLiteral("FormatException: invalid recovery envelope signature")},
        {"another user id", created.envelope, &created.secret, kRecoveryUser + 1, publicKey,
         QStringLiteral("FormatException: invalid recovery envelope signature")},
        {"another account's key", created.envelope, &created.secret, kRecoveryUser,
         b64(Ed25519KeyPair::fromSeed(secretOf(5)).publicKey()),
         QStringLiteral("FormatException: invalid recovery envelope signature")},
        {"a zero account key", created.envelope, &created.secret, kRecoveryUser, b64(QByteArray(32, '\0')),
         QStringLiteral("FormatException: invalid account public key")},
        {"a wrong code", created.envelope, &wrong, kRecoveryUser, publicKey,
         QStringLiteral("FormatException: invalid recovery code or envelope")},
        {"a destroyed secret", created.envelope, &destroyed, kRecoveryUser, publicKey,
         QStringLiteral("FormatException: invalid recovery request")},
        {"user id 0", created.envelope, &created.secret, 0, publicKey,
         QStringLiteral("FormatException: invalid recovery request")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(open(c.envelope, *c.secret, c.userId, c.publicKey), c.failure) << c.name;
    }
}

TEST_F(RecoveryEnvelopeTest, AReferenceEnvelopeForAnotherUserFailsTheSignature)
{
    const ChatRecoveryEnvelope envelope = referenceEnvelope(QStringLiteral("current"), kRecoveryUser + 1);
    EXPECT_EQ(open(envelope, ChatRecoveryService::parseSecret(ChatRecoveryService::formatSecret(secret))),
              QStringLiteral("FormatException: invalid recovery envelope signature"));
}

TEST_F(RecoveryEnvelopeTest, CreatingRefusesAWipedIdentityAndUserIdsBelowOne)
{
    EXPECT_EQ(failureOf(recovery.createEnvelope(identity, 0)), QStringLiteral("FormatException: invalid recovery metadata"));
    Ed25519KeyPair wiped = identity.copy();
    wiped.destroy();
    EXPECT_EQ(failureOf(recovery.createEnvelope(wiped, kRecoveryUser)), QStringLiteral("Bad state: Key pair has been destroyed"));
}

TEST_F(RecoveryEnvelopeTest, Argon2idRunsOffTheEventLoop)
{
    const ChatRecoveryEnvelope envelope = referenceEnvelope(QStringLiteral("argon2id"));
    const ChatRecoverySecret typed = ChatRecoveryService::parseSecret(ChatRecoveryService::formatSecret(secret));
    test::TaskProbe<Ed25519KeyPair> opening(recovery.openEnvelope(publicKey, envelope, typed, kRecoveryUser));
    bool fired = false;
    bool openingWasDone = true;
    QTimer::singleShot(0, [&] {
        fired = true;
        openingWasDone = opening.done();
    });
    ASSERT_TRUE(opening.wait());
    ASSERT_FALSE(opening.failed()) << opening.errorText().toStdString();
    EXPECT_TRUE(fired);
    EXPECT_FALSE(openingWasDone);
    EXPECT_EQ(opening.value().publicKey(), identity.publicKey());
}

} // namespace
} // namespace vesk
