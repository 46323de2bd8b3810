#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_key_transparency.h"
#include "core/crypto/chat_key_transparency_release_key.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "tests/core/crypto/crypto_test_support.h"
#include "tests/core/crypto/key_transparency_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <optional>

namespace vesk {
namespace {

using test::referenceCheckpoint;
using test::referenceResponse;
using test::referenceTransparencyLog;

struct Expected {
    QString fingerprint;
    QString publicKey;
    qint64 userId = 0;
};

Expected expectedOf(qint64 index)
{
    const JsonObject leaf = referenceTransparencyLog().value(u"leaves").toArray().at(index).toObject();
    return {leaf.value(u"account_identity_fingerprint").toString(), leaf.value(u"account_identity_public_key").toString(),
            1000 + index};
}

ChatKeyTransparencyCheckpoint verifyAgainst(const ChatKeyTransparencyVerifier& verifier, qint64 index,
                                            const std::optional<ChatKeyTransparencyCheckpoint>& stored,
                                            const JsonObject& response)
{
    const Expected expected = expectedOf(index);
    return verifier.verify(expected.fingerprint, expected.publicKey, expected.userId, stored, response);
}

Ed25519KeyPair otherKeyPair()
{
    return Ed25519KeyPair::fromSeed(QByteArray(32, '\x5a'));
}

TEST(KeyTransparencyReleaseKey, TheTestBuildPinsTheCommittedTestKey)
{
    EXPECT_EQ(keyTransparencyReleaseKey(), test::testReleaseKey());
}

// Every leaf of every tree from 1 to 64 leaves, and every growth m -> n,
// against proofs the reference built from the recursive definitions.
TEST(KeyTransparencyVerifier, AcceptsEveryReferenceProofUpTo64Leaves)
{
    const ChatKeyTransparencyVerifier verifier(keyTransparencyReleaseKey());
    JsonArray verified;
    for (qint64 n = 1; n <= 64; ++n) {
        const JsonObject checkpoint = referenceCheckpoint(n);
        for (qint64 i = 0; i < n; ++i) {
            const JsonObject response = referenceResponse(n, i);
            ChatKeyTransparencyCheckpoint result;
            ASSERT_NO_THROW(result = verifyAgainst(verifier, i, std::nullopt, response)) << "size " << n << " leaf " << i;
            ASSERT_EQ(result.toJson(), checkpoint) << "size " << n;
            if (n <= 8)
                verified.append(response);
        }
        for (qint64 m = 1; m < n; ++m) {
            const JsonObject response = referenceResponse(n, n - 1, m);
            const auto stored = ChatKeyTransparencyCheckpoint::fromJson(referenceCheckpoint(m));
            ASSERT_NO_THROW((void)verifyAgainst(verifier, n - 1, stored, response)) << m << " -> " << n;
            if (n <= 8)
                verified.append(response);
        }
    }
    test::writeCryptoArtifact(QStringLiteral("kt/reference_responses.json"), writeJson(verified));

    const JsonObject single = referenceResponse(1, 0);
    EXPECT_TRUE(single.value(u"inclusion_proof").toArray().isEmpty());
    EXPECT_EQ(single.value(u"checkpoint")[u"previous_root_hash"].toString(), QString());
    EXPECT_EQ(single.value(u"checkpoint")[u"root_hash"], single.value(u"leaf_hash"));
}

// A stored power-of-two tree starts from its own root; any other from the
// first element of the path. Both starts are shown by taking that element
// away: the power-of-two path still holds, the other one no longer does.
TEST(KeyTransparencyVerifier, ConsistencyStartsFromTheStoredRootOnlyForAPowerOfTwo)
{
    const auto proof = [](qint64 m) {
        return referenceTransparencyLog().value(u"trees").toArray().at(6).toObject().value(u"consistency")
            .toArray().at(m - 1).toArray();
    };
    const auto root = [](qint64 size) {
        return *b64decodeStrictExact(referenceCheckpoint(size).value(u"root_hash").toString(), 32);
    };
    const auto strings = [](const JsonArray& list) {
        QStringList out;
        for (const JsonValue& element : list)
            out.append(element.toString());
        return out;
    };
    // 4 -> 7: the path holds no copy of the stored root.
    const QStringList fromFour = strings(proof(4));
    EXPECT_TRUE(ChatKeyTransparencyVerifier::verifyConsistency(root(7), 7, root(4), 4, fromFour));
    EXPECT_FALSE(fromFour.contains(referenceCheckpoint(4).value(u"root_hash").toString()));
    QStringList withRoot = fromFour;
    withRoot.prepend(referenceCheckpoint(4).value(u"root_hash").toString());
    EXPECT_FALSE(ChatKeyTransparencyVerifier::verifyConsistency(root(7), 7, root(4), 4, withRoot));
    // 6 -> 7: the first element is the running start.
    const QStringList fromSix = strings(proof(6));
    EXPECT_TRUE(ChatKeyTransparencyVerifier::verifyConsistency(root(7), 7, root(6), 6, fromSix));
    EXPECT_FALSE(ChatKeyTransparencyVerifier::verifyConsistency(root(7), 7, root(6), 6, fromSix.mid(1)));
    EXPECT_FALSE(ChatKeyTransparencyVerifier::verifyConsistency(root(7), 7, root(6), 6, {}));
}

struct Tamper {
    const char* name;
    // The response starts as leaf 5 of the reference tree of 8, with no
    // stored checkpoint; each case changes what it shows.
    std::function<void(JsonObject& response, std::optional<ChatKeyTransparencyCheckpoint>& stored,
                       QString& releaseKey)>
        change;
    const char* code; // empty: accepted
};

JsonObject with(JsonObject object, const QString& key, JsonValue value)
{
    object.insert(key, std::move(value));
    return object;
}

void setLeaf(JsonObject& response, const QString& key, JsonValue value)
{
    const JsonObject leaf = with(response.value(u"leaf").toObject(), key, std::move(value));
    response.insert(QStringLiteral("leaf"), leaf);
    response.insert(QStringLiteral("leaf_hash"), ChatKeyTransparencyVerifier::hashLeaf(leaf));
}

void setCheckpoint(JsonObject& response, const QString& key, JsonValue value, const QString& field = QStringLiteral("checkpoint"))
{
    response.insert(field, test::signedAsIs(with(response.value(field).toObject(), key, std::move(value)),
                                            test::testReleaseKeyPair()));
}

std::optional<ChatKeyTransparencyCheckpoint> storedOf(qint64 size)
{
    return ChatKeyTransparencyCheckpoint::fromJson(referenceCheckpoint(size));
}

// Stored the tree of `fromSize` leaves; the response shows growth to 8.
void grownFrom(qint64 fromSize, JsonObject& response, std::optional<ChatKeyTransparencyCheckpoint>& stored)
{
    response = referenceResponse(8, 5, fromSize);
    stored = storedOf(fromSize);
}

const Tamper kTampers[] = {
    {"sound, the user id as a text",
     [](JsonObject& r, auto&, auto&) { ASSERT_TRUE(r[u"leaf"][u"user_id"].isString()); }, ""},
    {"leaf index as a text",
     [](JsonObject& r, auto&, auto&) { r.insert(QStringLiteral("leaf_index"), QStringLiteral("5")); }, ""},
    {"key with trailing white space",
     [](JsonObject& r, auto&, auto&) {
         setLeaf(r, QStringLiteral("account_identity_public_key"),
                 r[u"leaf"][u"account_identity_public_key"].toString() + u' ');
     },
     "key_transparency_leaf_mismatch"},
    {"other user",
     [](JsonObject& r, auto&, auto&) { setLeaf(r, QStringLiteral("user_id"), 1006); },
     "key_transparency_leaf_mismatch"},
    {"other fingerprint",
     [](JsonObject& r, auto&, auto&) { setLeaf(r, QStringLiteral("account_identity_fingerprint"), QStringLiteral("00")); },
     "key_transparency_leaf_mismatch"},
    {"other context",
     [](JsonObject& r, auto&, auto&) { setLeaf(r, QStringLiteral("context"), QStringLiteral("x")); },
     "key_transparency_leaf_mismatch"},
    {"leaf index apart from the response's",
     [](JsonObject& r, auto&, auto&) { r.insert(QStringLiteral("leaf_index"), 4); },
     "key_transparency_leaf_mismatch"},
    {"leaf with one extra key",
     [](JsonObject& r, auto&, auto&) {
         r.insert(QStringLiteral("leaf"), with(r.value(u"leaf").toObject(), QStringLiteral("note"), QStringLiteral("x")));
     },
     "key_transparency_leaf_hash_mismatch"},
    {"leaf user id turned into a number",
     [](JsonObject& r, auto&, auto&) {
         r.insert(QStringLiteral("leaf"), with(r.value(u"leaf").toObject(), QStringLiteral("user_id"), 1005));
     },
     "key_transparency_leaf_hash_mismatch"},
    {"no checkpoint",
     [](JsonObject& r, auto&, auto&) { r.remove(u"checkpoint"); }, "invalid_key_transparency_base64"},
    {"root hash not base64url",
     [](JsonObject& r, auto&, auto&) { setCheckpoint(r, QStringLiteral("root_hash"), QStringLiteral("abc=")); },
     "invalid_key_transparency_base64"},
    {"signing key id of another key",
     [](JsonObject& r, auto&, auto&) {
         r.insert(QStringLiteral("checkpoint"),
                  with(r.value(u"checkpoint").toObject(), QStringLiteral("signing_key_id"),
                       ChatKeyTransparencyVerifier::publicKeyId(b64(otherKeyPair().publicKey()))));
     },
     "invalid_key_transparency_checkpoint"},
    {"checkpoint version 2",
     [](JsonObject& r, auto&, auto&) { setCheckpoint(r, QStringLiteral("version"), 2); },
     "invalid_key_transparency_checkpoint"},
    {"previous root of a tree of one",
     [](JsonObject& r, auto&, auto&) {
         r = referenceResponse(8, 5);
         r.insert(QStringLiteral("checkpoint"),
                  test::signedAsIs(with(referenceCheckpoint(1), QStringLiteral("previous_root_hash"),
                                        referenceCheckpoint(2).value(u"root_hash")),
                                   test::testReleaseKeyPair()));
     },
     "invalid_key_transparency_checkpoint"},
    {"bad signature",
     [](JsonObject& r, auto&, auto&) {
         r.insert(QStringLiteral("checkpoint"), with(r.value(u"checkpoint").toObject(), QStringLiteral("signature"),
                                                     referenceCheckpoint(7).value(u"signature")));
     },
     "invalid_key_transparency_checkpoint_signature"},
    {"signed by another key",
     [](JsonObject& r, auto&, auto&) {
         r.insert(QStringLiteral("checkpoint"), test::resignedCheckpoint(r.value(u"checkpoint").toObject(), otherKeyPair()));
     },
     "key_transparency_signing_key_mismatch"},
    {"no release key, stored under another key",
     [](JsonObject& r, auto& stored, QString& releaseKey) {
         releaseKey.clear();
         stored = ChatKeyTransparencyCheckpoint::fromJson(test::resignedCheckpoint(referenceCheckpoint(8), otherKeyPair()));
         (void)r;
     },
     "key_transparency_signing_key_changed"},
    {"no release key, first check",
     [](JsonObject&, auto&, QString& releaseKey) { releaseKey.clear(); }, ""},
    {"leaf index out of range",
     [](JsonObject& r, auto&, auto&) {
         r.insert(QStringLiteral("leaf_index"), 8);
         setLeaf(r, QStringLiteral("leaf_index"), 8);
     },
     "invalid_key_transparency_leaf_index"},
    {"negative leaf index",
     [](JsonObject& r, auto&, auto&) {
         r.insert(QStringLiteral("leaf_index"), -1);
         setLeaf(r, QStringLiteral("leaf_index"), -1);
     },
     "invalid_key_transparency_leaf_index"},
    {"audit path one element too long",
     [](JsonObject& r, auto&, auto&) {
         JsonArray path = r.value(u"inclusion_proof").toArray();
         path.append(path.at(0));
         r.insert(QStringLiteral("inclusion_proof"), path);
     },
     "key_transparency_inclusion_failed"},
    {"audit path element not base64url",
     [](JsonObject& r, auto&, auto&) {
         JsonArray path;
         path.append(QStringLiteral("short"));
         r.insert(QStringLiteral("inclusion_proof"), path);
     },
     "invalid_key_transparency_base64"},
    {"stored 8, now 8",
     [](JsonObject&, auto& stored, auto&) { stored = storedOf(8); }, ""},
    {"stored 8, now 7: rollback",
     [](JsonObject& r, auto& stored, auto&) {
         r = referenceResponse(7, 5);
         stored = storedOf(8);
     },
     "key_transparency_rollback_detected"},
    {"stored 8 with another root: equivocation",
     [](JsonObject&, auto& stored, auto&) {
         stored = storedOf(8);
         stored->rootHash = referenceCheckpoint(7).value(u"root_hash").toString();
     },
     "key_transparency_equivocation_detected"},
    {"stored 4, grown to 8",
     [](JsonObject& r, auto& stored, auto&) {
         grownFrom(4, r, stored);
     },
     ""},
    {"from checkpoint of another size",
     [](JsonObject& r, auto& stored, auto&) {
         grownFrom(4, r, stored);
         r.insert(QStringLiteral("from_checkpoint"), referenceCheckpoint(5));
     },
     "key_transparency_checkpoint_mismatch"},
    {"from checkpoint with another root",
     [](JsonObject& r, auto& stored, auto&) {
         grownFrom(4, r, stored);
         setCheckpoint(r, QStringLiteral("root_hash"), referenceCheckpoint(3).value(u"root_hash"),
                       QStringLiteral("from_checkpoint"));
     },
     "key_transparency_checkpoint_mismatch"},
    {"from checkpoint by another key",
     [](JsonObject& r, auto& stored, auto&) {
         grownFrom(4, r, stored);
         r.insert(QStringLiteral("from_checkpoint"), test::resignedCheckpoint(referenceCheckpoint(4), otherKeyPair()));
     },
     "key_transparency_checkpoint_mismatch"},
    {"no from checkpoint",
     [](JsonObject& r, auto& stored, auto&) {
         grownFrom(4, r, stored);
         r.remove(u"from_checkpoint");
     },
     "invalid_key_transparency_base64"},
    {"broken consistency path",
     [](JsonObject& r, auto& stored, auto&) {
         grownFrom(6, r, stored);
         JsonArray path = r.value(u"consistency_proof").toArray();
         JsonArray swapped;
         for (qsizetype i = path.size() - 1; i >= 0; --i)
             swapped.append(path.at(i));
         r.insert(QStringLiteral("consistency_proof"), swapped);
     },
     "key_transparency_consistency_failed"},
    {"no consistency path",
     [](JsonObject& r, auto& stored, auto&) {
         grownFrom(6, r, stored);
         r.remove(u"consistency_proof");
     },
     "key_transparency_consistency_failed"},
};

class KeyTransparencyTampering : public testing::TestWithParam<Tamper> {};

TEST_P(KeyTransparencyTampering, FailsWithItsCodeOrIsAccepted)
{
    JsonObject response = referenceResponse(8, 5);
    std::optional<ChatKeyTransparencyCheckpoint> stored;
    QString releaseKey = keyTransparencyReleaseKey();
    GetParam().change(response, stored, releaseKey);
    const ChatKeyTransparencyVerifier verifier(releaseKey);
    const QString code = QString::fromLatin1(GetParam().code);
    try {
        const ChatKeyTransparencyCheckpoint result = verifyAgainst(verifier, 5, stored, response);
        EXPECT_TRUE(code.isEmpty()) << "accepted, expected " << GetParam().code;
        EXPECT_EQ(result.toJson(), response.value(u"checkpoint").toObject());
    } catch (const ChatKeyTransparencyException& error) {
        EXPECT_EQ(error.code(), code);
        EXPECT_TRUE(error.toString().contains(code));
        if (code == u"key_transparency_signing_key_mismatch") {
            EXPECT_EQ(error.expectedKeyId(), ChatKeyTransparencyVerifier::publicKeyId(releaseKey));
            EXPECT_EQ(error.actualKeyId(), ChatKeyTransparencyVerifier::publicKeyId(b64(otherKeyPair().publicKey())));
        } else {
            EXPECT_TRUE(error.expectedKeyId().isEmpty());
            EXPECT_TRUE(error.actualKeyId().isEmpty());
        }
    }
    JsonObject artifact{{QStringLiteral("response"), response}, {QStringLiteral("code"), code}};
    if (stored)
        artifact.insert(QStringLiteral("stored"), stored->toJson());
    QString name = QString::fromLatin1(GetParam().name);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    test::writeCryptoArtifact(QStringLiteral("kt/tamper/%1.json").arg(name), writeJson(artifact));
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyTransparencyTampering, testing::ValuesIn(kTampers),
                         [](const testing::TestParamInfo<Tamper>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
                             return name.toStdString();
                         });

TEST(KeyTransparencyCheckpoint, ReadsLenientlyAndSignsNumericTextsAsNumbers)
{
    const JsonObject json{{QStringLiteral("version"), QStringLiteral("1")},
                          {QStringLiteral("tree_size"), QStringLiteral("12")},
                          {QStringLiteral("issued_at"), QStringLiteral("0x10")},
                          {QStringLiteral("root_hash"), 7}};
    const auto record = ChatKeyTransparencyCheckpoint::fromJson(json);
    EXPECT_EQ(record.version, -1);
    EXPECT_EQ(record.treeSize, 12);
    EXPECT_EQ(record.issuedAt, -1);
    EXPECT_EQ(record.rootHash, QStringLiteral("7"));
    EXPECT_EQ(record.signedPayload().value(u"tree_size"), JsonValue(qint64(12)));
    EXPECT_FALSE(record.signedPayload().contains(u"signature"));
    EXPECT_EQ(record.toJson().keys().last(), QStringLiteral("signature"));
    EXPECT_EQ(ChatKeyTransparencyVerifier::publicKeyId(u"not a key"), QStringLiteral("invalid"));
}

} // namespace
} // namespace vesk

namespace vesk {
namespace {

struct CorpusOutcome {
    const char* file;
    const char* code; // empty: verified
};

// The fuzz corpus the reference wrote: each damaged part ends in its code.
const CorpusOutcome kCorpusOutcomes[] = {
    {"first", ""},
    {"grown_4_8", ""},
    {"grown_6_11", ""},
    {"same_8", ""},
    {"single", ""},
    {"leaf_index_text", ""},
    {"checkpoint_size_text", ""},
    {"rollback_8_7", "key_transparency_rollback_detected"},
    {"leaf_extra_key", "key_transparency_leaf_hash_mismatch"},
    {"leaf_user_number", "key_transparency_leaf_hash_mismatch"},
    {"leaf_index_out", "key_transparency_leaf_mismatch"},
    {"leaf_missing", "key_transparency_leaf_mismatch"},
    {"leaf_double", "key_transparency_leaf_mismatch"},
    {"checkpoint_text", "invalid_key_transparency_base64"},
    {"checkpoint_root_short", "invalid_key_transparency_base64"},
    {"checkpoint_signature_padded", "invalid_key_transparency_base64"},
    {"checkpoint_size_huge", "invalid_key_transparency_checkpoint_signature"},
    {"checkpoint_key_id", "invalid_key_transparency_checkpoint"},
    {"inclusion_long", "key_transparency_inclusion_failed"},
    {"inclusion_numbers", "invalid_key_transparency_base64"},
    {"from_missing", "invalid_key_transparency_base64"},
    {"consistency_empty", "key_transparency_consistency_failed"},
    {"consistency_object", "key_transparency_consistency_failed"},
    {"stored_size_negative", "key_transparency_checkpoint_mismatch"},
    {"stored_root_bad", "key_transparency_checkpoint_mismatch"},
};

class KeyTransparencyCorpus : public testing::TestWithParam<CorpusOutcome> {};

TEST_P(KeyTransparencyCorpus, EndsInItsCode)
{
    QFile file(qEnvironmentVariable("VESK_SOURCE_DIR") + QStringLiteral("/fuzz/e2ee_key_transparency/corpus/") +
               QString::fromLatin1(GetParam().file) + QStringLiteral(".json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const JsonObject input = parseJson(file.readAll()).toObject();
    std::optional<ChatKeyTransparencyCheckpoint> stored;
    if (input.contains(u"stored"))
        stored = ChatKeyTransparencyCheckpoint::fromJson(input.value(u"stored").toObject());
    const ChatKeyTransparencyVerifier verifier(keyTransparencyReleaseKey());
    QString code;
    try {
        (void)verifier.verify(input.value(u"fingerprint").toString(), input.value(u"public_key").toString(),
                              input.value(u"user_id").toInt(), stored, input.value(u"response").toObject());
    } catch (const ChatKeyTransparencyException& error) {
        code = error.code();
    }
    EXPECT_EQ(code.toStdString(), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Files, KeyTransparencyCorpus, testing::ValuesIn(kCorpusOutcomes),
                         [](const testing::TestParamInfo<CorpusOutcome>& info) { return std::string(info.param.file); });

} // namespace
} // namespace vesk
