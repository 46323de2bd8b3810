// The cryptography facility against published test vectors, read at test
// time from python3-cryptography-vectors (nothing of them is copied here).
#include "core/crypto/primitives/aes_gcm.h"
#include "core/crypto/primitives/argon2id.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/primitives/hmac_sha256.h"
#include "core/crypto/primitives/p256.h"
#include "core/crypto/primitives/x25519.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "core/util/sha256.h"
#include "tests/core/crypto/crypto_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace vesk {
namespace {

using test::readVectorLines;
using test::readVectorRecords;
using test::VectorRecord;

QByteArray hexOf(const SecureBytes& bytes)
{
    return bytes.view().toByteArray().toHex();
}

TEST(CryptoVectors, X25519MatchesRfc7748)
{
    const std::vector<VectorRecord> records = readVectorRecords(QStringLiteral("asymmetric/X25519/rfc7748.txt"),
                                                                QStringLiteral("COUNT"));
    ASSERT_EQ(records.size(), 3u);
    for (const VectorRecord& r : records) {
        SCOPED_TRACE(r.fields.value(QStringLiteral("COUNT")).toStdString());
        const X25519KeyPair pair = X25519KeyPair::fromPrivateKey(r.hex(QStringLiteral("INPUT_SCALAR")));
        EXPECT_EQ(hexOf(pair.agree(r.hex(QStringLiteral("INPUT_U")))), r.fields.value(QStringLiteral("OUTPUT_U")).toLatin1());
    }
}

TEST(CryptoVectors, Ed25519SignsEveryLineAsPublishedAndOneFlippedBitFails)
{
    qsizetype count = 0;
    for (const QString& line : readVectorLines(QStringLiteral("asymmetric/Ed25519/sign.input"))) {
        const QStringList parts = line.split(u':');
        if (parts.size() < 4) {
            continue;
        }
        ++count;
        // secret key (seed then public), public key, message, signature then message
        const QByteArray seed = QByteArray::fromHex(parts[0].left(64).toLatin1());
        const QByteArray publicKey = QByteArray::fromHex(parts[1].toLatin1());
        const QByteArray message = QByteArray::fromHex(parts[2].toLatin1());
        const QByteArray expected = QByteArray::fromHex(parts[3].left(128).toLatin1());
        const Ed25519KeyPair pair = Ed25519KeyPair::fromSeed(seed);
        ASSERT_EQ(pair.publicKey(), publicKey) << "line " << count;
        const QByteArray signature = pair.sign(message);
        ASSERT_EQ(signature, expected) << "line " << count;
        const Ed25519PublicKey verifier = Ed25519PublicKey::fromRaw(publicKey);
        ASSERT_TRUE(verifier.verify(message, signature)) << "line " << count;
        QByteArray flipped = signature;
        flipped[qsizetype(count % 64)] = char(flipped[qsizetype(count % 64)] ^ (1 << (count % 8)));
        ASSERT_FALSE(verifier.verify(message, flipped)) << "line " << count;
        if (!message.isEmpty()) {
            QByteArray altered = message;
            altered[0] = char(altered[0] ^ 1);
            ASSERT_FALSE(verifier.verify(altered, signature)) << "line " << count;
        }
    }
    EXPECT_EQ(count, 1024);
}

TEST(CryptoVectors, HkdfMatchesRfc5869AndAnAbsentSaltIsTheZeroSalt)
{
    const std::vector<VectorRecord> records = readVectorRecords(QStringLiteral("KDF/rfc-5869-HKDF-SHA256.txt"),
                                                                QStringLiteral("COUNT"));
    ASSERT_EQ(records.size(), 3u);
    for (const VectorRecord& r : records) {
        SCOPED_TRACE(r.fields.value(QStringLiteral("COUNT")).toStdString());
        const QByteArray salt = r.hex(QStringLiteral("salt"));
        const qsizetype length = r.fields.value(QStringLiteral("L")).toLongLong();
        const QByteArray okm = r.fields.value(QStringLiteral("OKM")).toLatin1();
        EXPECT_EQ(hexOf(hkdfSha256(r.hex(QStringLiteral("IKM")), salt, r.hex(QStringLiteral("info")), length)), okm);
        if (salt.isEmpty()) {
            // RFC 5869: "if not provided, it is set to a string of HashLen zeros".
            EXPECT_EQ(hexOf(hkdfSha256(r.hex(QStringLiteral("IKM")), std::nullopt, r.hex(QStringLiteral("info")), length)),
                      okm);
        }
    }
}

TEST(CryptoVectors, HmacSha256MatchesRfc4231)
{
    const std::vector<VectorRecord> records = readVectorRecords(QStringLiteral("HMAC/rfc-4231-sha256.txt"),
                                                                QStringLiteral("Len"));
    ASSERT_EQ(records.size(), 6u);
    for (const VectorRecord& r : records) {
        EXPECT_EQ(hexOf(hmacSha256(r.hex(QStringLiteral("Key")), r.hex(QStringLiteral("Msg")))),
                  r.fields.value(QStringLiteral("MD")).toLatin1());
    }
}

// The cases our formats use: 96-bit nonces and 128-bit tags.
bool oursToo(const VectorRecord& r)
{
    return r.sectionParams.value(QStringLiteral("IVlen")) == u"96"
        && r.sectionParams.value(QStringLiteral("Taglen")) == u"128";
}

TEST(CryptoVectors, AesGcmEncryptsAsCavsLists)
{
    int checked = 0;
    for (const VectorRecord& r :
         readVectorRecords(QStringLiteral("ciphers/AES/GCM/gcmEncryptExtIV256.rsp"), QStringLiteral("Count"))) {
        if (!oursToo(r)) {
            continue;
        }
        ++checked;
        const SecureBytes key(r.hex(QStringLiteral("Key")));
        const Aes256Gcm::Sealed sealed = Aes256Gcm::seal(key, r.hex(QStringLiteral("IV")), r.hex(QStringLiteral("PT")),
                                                         r.hex(QStringLiteral("AAD")));
        ASSERT_EQ(sealed.ciphertext.toHex(), r.fields.value(QStringLiteral("CT")).toLatin1()) << checked;
        ASSERT_EQ(sealed.tag.toHex(), r.fields.value(QStringLiteral("Tag")).toLatin1()) << checked;
    }
    EXPECT_EQ(checked, 375); // five plaintext and five AAD lengths, fifteen cases each
}

TEST(CryptoVectors, AesGcmDecryptsAsCavsListsAndRefusesEveryFailEntry)
{
    int opened = 0;
    int refused = 0;
    int openedInPlace = 0;
    int refusedInPlace = 0;
    for (const VectorRecord& r :
         readVectorRecords(QStringLiteral("ciphers/AES/GCM/gcmDecrypt256.rsp"), QStringLiteral("Count"))) {
        if (!oursToo(r)) {
            continue;
        }
        const SecureBytes key(r.hex(QStringLiteral("Key")));
        const bool shouldFail = r.flags.contains(QStringLiteral("FAIL"));
        try {
            const SecureBytes plaintext = Aes256Gcm::open(key, r.hex(QStringLiteral("IV")), r.hex(QStringLiteral("CT")),
                                                          r.hex(QStringLiteral("Tag")), r.hex(QStringLiteral("AAD")));
            ASSERT_FALSE(shouldFail) << "opened a FAIL entry, count " << r.fields.value(QStringLiteral("Count")).toStdString();
            ASSERT_EQ(hexOf(plaintext), r.fields.value(QStringLiteral("PT")).toLatin1());
            ++opened;
        } catch (const AeadAuthenticationError&) {
            ASSERT_TRUE(shouldFail) << "refused count " << r.fields.value(QStringLiteral("Count")).toStdString();
            ++refused;
        }
        // The same entry decrypted where it lies: the same answer, and a
        // refused one leaves zeros behind.
        QByteArray inPlace = r.hex(QStringLiteral("CT"));
        try {
            Aes256Gcm::openInPlace(key, r.hex(QStringLiteral("IV")), inPlace.data(), inPlace.size(),
                                   r.hex(QStringLiteral("Tag")), r.hex(QStringLiteral("AAD")));
            ASSERT_FALSE(shouldFail);
            ASSERT_EQ(inPlace.toHex(), r.fields.value(QStringLiteral("PT")).toLatin1());
            ++openedInPlace;
        } catch (const AeadAuthenticationError&) {
            ASSERT_TRUE(shouldFail);
            ASSERT_EQ(inPlace, QByteArray(inPlace.size(), '\0'));
            ++refusedInPlace;
        }
    }
    EXPECT_EQ(opened, 184);
    EXPECT_EQ(refused, 191);
    EXPECT_EQ(openedInPlace, opened);
    EXPECT_EQ(refusedInPlace, refused);
}

// The digest, once whole and once fed in random pieces (empty ones too).
void checkSha256File(const QString& path)
{
    SeededRandom random(0x5a256);
    int checked = 0;
    for (const VectorRecord& r : readVectorRecords(path, QStringLiteral("Len"))) {
        const qsizetype bits = r.fields.value(QStringLiteral("Len")).toLongLong();
        const QByteArray message = r.hex(QStringLiteral("Msg")).left(bits / 8);
        const QByteArray expected = r.fields.value(QStringLiteral("MD")).toLatin1();
        ASSERT_EQ(sha256(message).toHex(), expected) << "Len " << bits;
        Sha256 pieces;
        qsizetype offset = 0;
        while (offset < message.size()) {
            const qsizetype piece = random.nextInt(message.size() - offset + 1);
            pieces.update(QByteArrayView(message).sliced(offset, piece));
            offset += piece;
        }
        ASSERT_EQ(pieces.finish().toHex(), expected) << "Len " << bits << " in pieces";
        // finish starts over: the object is ready for the next message.
        pieces.update(message);
        ASSERT_EQ(pieces.finish().toHex(), expected);
        ++checked;
    }
    EXPECT_GE(checked, 64);
}

TEST(CryptoVectors, Sha256MatchesShortAndLongMessagesAlsoInRandomPieces)
{
    checkSha256File(QStringLiteral("hashes/SHA2/SHA256ShortMsg.rsp"));
    checkSha256File(QStringLiteral("hashes/SHA2/SHA256LongMsg.rsp"));
}

TEST(CryptoVectors, EcdsaP256Sha256VerdictsAsListed)
{
    int passed = 0;
    int failed = 0;
    for (const VectorRecord& r : readVectorRecords(QStringLiteral("asymmetric/ECDSA/FIPS_186-3/SigVer.rsp"),
                                                   QStringLiteral("Msg"))) {
        if (r.section != u"P-256,SHA-256") {
            continue;
        }
        const bool expected = r.fields.value(QStringLiteral("Result")).startsWith(u'P');
        bool verified = false;
        try {
            const P256PublicKey key = P256PublicKey::fromCoordinates(r.hex(QStringLiteral("Qx")), r.hex(QStringLiteral("Qy")));
            verified = key.verifyRaw(r.hex(QStringLiteral("Msg")), r.hex(QStringLiteral("R")) + r.hex(QStringLiteral("S")));
        } catch (const FormatError&) {
            verified = false;
        }
        EXPECT_EQ(verified, expected) << r.fields.value(QStringLiteral("Result")).toStdString();
        (expected ? passed : failed) += 1;
    }
    EXPECT_EQ(passed + failed, 15);
    EXPECT_GT(passed, 0);
    EXPECT_GT(failed, 0);
}

TEST(CryptoVectors, EcdhP256ValidityVerdictsAsListed)
{
    int checked = 0;
    for (const VectorRecord& r : readVectorRecords(
             QStringLiteral("asymmetric/ECDH/KASValidityTest_ECCStaticUnified_NOKC_ZZOnly_init.fax"),
             QStringLiteral("COUNT"))) {
        if (r.section != u"EC - SHA256") {
            continue;
        }
        ++checked;
        const QString result = r.fields.value(QStringLiteral("Result"));
        SCOPED_TRACE(result.toStdString());
        bool accepted = false;
        try {
            // Both static keys validated, the own pair consistent with its
            // private key, and the shared secret as listed.
            const P256PublicKey peer =
                P256PublicKey::fromCoordinates(r.hex(QStringLiteral("QsCAVSx")), r.hex(QStringLiteral("QsCAVSy")));
            const P256PublicKey ownListed =
                P256PublicKey::fromCoordinates(r.hex(QStringLiteral("QsIUTx")), r.hex(QStringLiteral("QsIUTy")));
            const P256KeyPair own = P256KeyPair::fromPrivateScalar(r.hex(QStringLiteral("dsIUT")));
            accepted = own.publicKey().x() == ownListed.x() && own.publicKey().y() == ownListed.y()
                && hexOf(own.agree(peer)) == r.fields.value(QStringLiteral("Z")).toLatin1();
        } catch (const FormatError&) {
            accepted = false;
        }
        EXPECT_EQ(accepted, result.startsWith(u'P'));
    }
    EXPECT_EQ(checked, 30);
}

TEST(CryptoVectors, Argon2idMatchesRfc9106)
{
    // RFC 9106 section 5.3.
    Argon2idParameters parameters;
    parameters.memoryKiB = 32;
    parameters.iterations = 3;
    parameters.parallelism = 4;
    parameters.outputLength = 32;
    const QByteArray secret(8, '\x03');
    const QByteArray associated(12, '\x04');
    parameters.secret = secret;
    parameters.associatedData = associated;
    EXPECT_EQ(hexOf(argon2id(QByteArray(32, '\x01'), QByteArray(16, '\x02'), parameters)),
              QByteArray("0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659"));
}

} // namespace
} // namespace vesk
