// What the facility must refuse. Debian ships no Wycheproof set, so these
// cases are our own, built from the curves' definitions.
#include "core/crypto/primitives/aes_gcm.h"
#include "core/crypto/primitives/argon2id.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/primitives/hmac_sha256.h"
#include "core/crypto/primitives/p256.h"
#include "core/crypto/primitives/x25519.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "tests/core/crypto/crypto_test_support.h"

#include <gtest/gtest.h>

#include <openssl/err.h>

#include <functional>

namespace vesk {
namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

TEST(CryptoRefusals, X25519RefusesPointsOfSmallOrderInsteadOfAZeroKey)
{
    const struct {
        const char* name;
        const char* u;
    } points[] = {
        {"u = 0", "0000000000000000000000000000000000000000000000000000000000000000"},
        {"u = 1", "0100000000000000000000000000000000000000000000000000000000000000"},
        {"order 8", "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800"},
        {"order 8, other", "5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157"},
        {"u = p - 1 (order 2)", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
        {"u = p (0 again)", "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
        {"u = p + 1 (1 again)", "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
    };
    SeededRandom random(7748);
    for (int round = 0; round < 4; ++round) {
        const X25519KeyPair own = X25519KeyPair::generate(random);
        for (const auto& point : points) {
            try {
                static_cast<void>(own.agree(hex(point.u)));
                ADD_FAILURE() << point.name << " gave a shared secret";
            } catch (const FormatError& error) {
                EXPECT_EQ(error.message(), u"invalid X25519 public key") << point.name;
            }
        }
    }
    // A refusal leaves nothing on OpenSSL's error queue for the next caller.
    EXPECT_EQ(ERR_peek_error(), 0ul);
    const X25519KeyPair own = X25519KeyPair::generate(random);
    EXPECT_THROW(static_cast<void>(own.agree(QByteArray(31, '\x09'))), FormatError);
    EXPECT_THROW(static_cast<void>(X25519KeyPair::fromPrivateKey(QByteArray(33, '\x01'))), FormatError);
}

TEST(CryptoRefusals, X25519AgreementIsSymmetric)
{
    SeededRandom random(1);
    const X25519KeyPair a = X25519KeyPair::generate(random);
    const X25519KeyPair b = X25519KeyPair::generate(random);
    EXPECT_EQ(a.agree(b.publicKey()).view(), b.agree(a.publicKey()).view());
    EXPECT_NE(a.agree(b.publicKey()).view(), QByteArrayView(QByteArray(32, '\0')));
}

// s + l, little-endian, as a lax verifier that reduces S would accept.
QByteArray addOrder(QByteArrayView s)
{
    const QByteArray order = hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    QByteArray sum(32, '\0');
    int carry = 0;
    for (int i = 0; i < 32; ++i) {
        const int value = int(static_cast<unsigned char>(s[i])) + int(static_cast<unsigned char>(order[i])) + carry;
        sum[i] = char(value & 0xFF);
        carry = value >> 8;
    }
    return sum;
}

TEST(CryptoRefusals, Ed25519RefusesAScalarAtOrAboveTheGroupOrder)
{
    SeededRandom random(8032);
    const Ed25519KeyPair pair = Ed25519KeyPair::generate(random);
    const QByteArray message("a statement the key vouches for");
    const QByteArray signature = pair.sign(message);
    const Ed25519PublicKey verifier = pair.verifier();
    ASSERT_TRUE(verifier.verify(message, signature));
    const QByteArray r = signature.left(32);
    const QByteArray order = hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    const QByteArray high(32, '\xff');
    for (const QByteArray& s : {addOrder(signature.mid(32)), order, high}) {
        EXPECT_FALSE(verifier.verify(message, r + s)) << s.toHex().constData();
    }
    EXPECT_FALSE(verifier.verify(message, signature.left(63)));
    EXPECT_THROW(static_cast<void>(Ed25519PublicKey::fromRaw(QByteArray(31, '\x01'))), FormatError);
}

// A signature that verifies, from the P-256 SHA-256 block of SigVer.rsp.
struct KnownSignature {
    P256PublicKey key;
    QByteArray message;
    QByteArray r;
    QByteArray s;
};

KnownSignature knownGoodSignature()
{
    for (const test::VectorRecord& rec : test::readVectorRecords(
             QStringLiteral("asymmetric/ECDSA/FIPS_186-3/SigVer.rsp"), QStringLiteral("Msg"))) {
        if (rec.section == u"P-256,SHA-256" && rec.fields.value(QStringLiteral("Result")).startsWith(u'P')) {
            return {P256PublicKey::fromCoordinates(rec.hex(QStringLiteral("Qx")), rec.hex(QStringLiteral("Qy"))),
                    rec.hex(QStringLiteral("Msg")), rec.hex(QStringLiteral("R")), rec.hex(QStringLiteral("S"))};
        }
    }
    throw std::runtime_error("no passing P-256 signature in SigVer.rsp");
}

TEST(CryptoRefusals, EcdsaRefusesZeroAndOutOfRangeScalars)
{
    const KnownSignature good = knownGoodSignature();
    ASSERT_TRUE(good.key.verifyRaw(good.message, good.r + good.s));
    const QByteArray zero(32, '\0');
    const QByteArray order = hex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
    const QByteArray orderPlusOne = hex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632552");
    const QByteArray high(32, '\xff');
    const struct {
        const char* name;
        QByteArray signature;
    } cases[] = {
        {"r = 0", zero + good.s},
        {"s = 0", good.r + zero},
        {"s = n", good.r + order},
        {"s = n + 1", good.r + orderPlusOne},
        {"s = 2^256 - 1", good.r + high},
        {"r = n", order + good.s},
        {"63 bytes", (good.r + good.s).left(63)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(good.key.verifyRaw(good.message, c.signature)) << c.name;
    }
    EXPECT_FALSE(good.key.verifyDer(good.message, QByteArray()));
    EXPECT_FALSE(good.key.verifyDer(good.message, good.r + good.s)); // raw bytes are no DER
}

TEST(CryptoRefusals, EcdsaTakesDerAndRawForms)
{
    // DER of (r, s) by hand: SEQUENCE of two INTEGERs, a zero byte before a
    // leading byte with the high bit set.
    const KnownSignature good = knownGoodSignature();
    const auto integer = [](QByteArray value) {
        while (value.size() > 1 && value[0] == '\0' && (static_cast<unsigned char>(value[1]) & 0x80) == 0) {
            value.remove(0, 1);
        }
        if (static_cast<unsigned char>(value[0]) & 0x80) {
            value.prepend('\0');
        }
        return QByteArray(1, '\x02') + char(value.size()) + value;
    };
    const QByteArray body = integer(good.r) + integer(good.s);
    const QByteArray der = QByteArray(1, '\x30') + char(body.size()) + body;
    EXPECT_TRUE(good.key.verifyDer(good.message, der));
    EXPECT_FALSE(good.key.verifyDer(good.message, der + '\0')); // trailing bytes: not strict DER
    QByteArray altered = good.message;
    altered[0] = char(altered[0] ^ 0x40);
    EXPECT_FALSE(good.key.verifyDer(altered, der));
}

TEST(CryptoRefusals, P256RefusesPointsOffTheCurveAndCoordinatesOutOfRange)
{
    const KnownSignature good = knownGoodSignature();
    QByteArray yPlusOne = good.key.y();
    yPlusOne[31] = char(yPlusOne[31] ^ 1);
    const QByteArray prime = hex("ffffffff00000001000000000000000000000000ffffffffffffffffffffffff");
    const struct {
        const char* name;
        QByteArray x;
        QByteArray y;
        const char16_t* message;
    } cases[] = {
        {"y changed", good.key.x(), yPlusOne, u"public key point is not on P-256"},
        {"the origin", QByteArray(32, '\0'), QByteArray(32, '\0'), u"public key point is not on P-256"},
        {"x = p", prime, good.key.y(), u"public key coordinate out of range"},
        {"y above p", good.key.x(), QByteArray(32, '\xff'), u"public key coordinate out of range"},
        {"31-byte x", good.key.x().left(31), good.key.y(), u"invalid public key coordinate"},
    };
    for (const auto& c : cases) {
        try {
            static_cast<void>(P256PublicKey::fromCoordinates(c.x, c.y));
            ADD_FAILURE() << c.name << " accepted";
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), c.message) << c.name;
        }
    }
    const QByteArray order = hex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
    for (const QByteArray& scalar : {QByteArray(32, '\0'), order, QByteArray(31, '\x01')}) {
        EXPECT_THROW(static_cast<void>(P256KeyPair::fromPrivateScalar(scalar)), FormatError);
    }
}

TEST(CryptoRefusals, P256AgreementIsSymmetricAndKeepsLeadingZeros)
{
    SeededRandom random(256);
    const P256KeyPair a = P256KeyPair::generate(random);
    for (int i = 0; i < 8; ++i) {
        const P256KeyPair b = P256KeyPair::generate(random);
        const SecureBytes ab = a.agree(b.publicKey());
        EXPECT_EQ(ab.size(), 32);
        EXPECT_EQ(ab.view(), b.agree(a.publicKey()).view());
    }
    const P256KeyPair again = P256KeyPair::fromPrivateScalar(a.privateScalar().view());
    EXPECT_EQ(again.publicKey().x(), a.publicKey().x());
    EXPECT_EQ(again.publicKey().y(), a.publicKey().y());
}

TEST(CryptoRefusals, DestroyedKeyPairsRefuseEveryUseAndCopiesLiveOn)
{
    SeededRandom random(99);
    X25519KeyPair x = X25519KeyPair::generate(random);
    Ed25519KeyPair ed = Ed25519KeyPair::generate(random);
    P256KeyPair p = P256KeyPair::generate(random);
    const X25519KeyPair xCopy = x.copy();
    const Ed25519KeyPair edCopy = ed.copy();
    const P256KeyPair pCopy = p.copy();
    const QByteArray peer = X25519KeyPair::generate(random).publicKey();
    x.destroy();
    ed.destroy();
    p.destroy();
    const std::function<void()> uses[] = {
        [&] { static_cast<void>(x.privateKey()); },  [&] { static_cast<void>(x.publicKey()); },
        [&] { static_cast<void>(x.agree(peer)); },   [&] { static_cast<void>(x.copy()); },
        [&] { static_cast<void>(ed.seed()); },       [&] { static_cast<void>(ed.sign("m")); },
        [&] { static_cast<void>(ed.publicKey()); },  [&] { static_cast<void>(p.privateScalar()); },
        [&] { static_cast<void>(p.agree(pCopy.publicKey())); },
    };
    for (const auto& use : uses) {
        EXPECT_THROW(use(), StateError);
    }
    EXPECT_TRUE(x.isDestroyed() && ed.isDestroyed() && p.isDestroyed());
    EXPECT_EQ(xCopy.agree(peer).size(), 32);
    EXPECT_TRUE(edCopy.verifier().verify("m", edCopy.sign("m")));
    EXPECT_EQ(pCopy.agree(pCopy.publicKey()).size(), 32);
    // A moved-from pair counts as destroyed too.
    X25519KeyPair moved = xCopy.copy();
    const X25519KeyPair taken = std::move(moved);
    EXPECT_THROW(static_cast<void>(moved.publicKey()), StateError); // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(taken.isDestroyed());
}

TEST(CryptoRefusals, AesGcmRefusesAnyAlterationAndMisSizedArguments)
{
    SeededRandom random(12);
    const SecureBytes key = SecureBytes::random(random, 32);
    const QByteArray nonce = random.bytes(12);
    const QByteArray aad("bound, not secret");
    const QByteArray plaintext("сообщение, которое никто не прочтёт");
    const Aes256Gcm::Sealed sealed = Aes256Gcm::seal(key, nonce, plaintext, aad);
    EXPECT_EQ(Aes256Gcm::openJoined(key, nonce, sealed.joined(), aad).view(), QByteArrayView(plaintext));
    const auto flip = [](QByteArray bytes, qsizetype at) {
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };
    const SecureBytes otherKey = SecureBytes::random(random, 32);
    const std::function<void()> altered[] = {
        [&] { static_cast<void>(Aes256Gcm::open(key, nonce, flip(sealed.ciphertext, 3), sealed.tag, aad)); },
        [&] { static_cast<void>(Aes256Gcm::open(key, nonce, sealed.ciphertext, flip(sealed.tag, 15), aad)); },
        [&] { static_cast<void>(Aes256Gcm::open(key, flip(nonce, 0), sealed.ciphertext, sealed.tag, aad)); },
        [&] { static_cast<void>(Aes256Gcm::open(key, nonce, sealed.ciphertext, sealed.tag, flip(aad, 5))); },
        [&] { static_cast<void>(Aes256Gcm::open(otherKey, nonce, sealed.ciphertext, sealed.tag, aad)); },
        [&] { static_cast<void>(Aes256Gcm::openJoined(key, nonce, sealed.tag.left(15), aad)); },
    };
    for (const auto& open : altered) {
        EXPECT_THROW(open(), AeadAuthenticationError);
    }
    QByteArray inPlace = sealed.ciphertext;
    Aes256Gcm::openInPlace(key, nonce, inPlace.data(), inPlace.size(), sealed.tag, aad);
    EXPECT_EQ(inPlace, plaintext);
    QByteArray tampered = flip(sealed.ciphertext, 3);
    EXPECT_THROW(Aes256Gcm::openInPlace(key, nonce, tampered.data(), tampered.size(), sealed.tag, aad),
                 AeadAuthenticationError);
    EXPECT_EQ(tampered, QByteArray(sealed.ciphertext.size(), '\0')) << "no unauthenticated plaintext is left";
    const SecureBytes shortKey = SecureBytes::random(random, 16);
    EXPECT_THROW(static_cast<void>(Aes256Gcm::seal(shortKey, nonce, plaintext)), ArgumentError);
    EXPECT_THROW(static_cast<void>(Aes256Gcm::seal(key, nonce.left(8), plaintext)), ArgumentError);
    EXPECT_THROW(static_cast<void>(Aes256Gcm::open(key, nonce, sealed.ciphertext, sealed.tag.left(12))), ArgumentError);
    EXPECT_EQ(ERR_peek_error(), 0ul);
}

TEST(CryptoRefusals, KdfArgumentsOutOfRange)
{
    EXPECT_THROW(static_cast<void>(hkdfSha256("ikm", std::nullopt, {}, 0)), ArgumentError);
    EXPECT_THROW(static_cast<void>(hkdfSha256("ikm", std::nullopt, {}, 8161)), ArgumentError);
    EXPECT_EQ(hkdfSha256("ikm", std::nullopt, {}, 8160).size(), 8160);
    Argon2idParameters tiny;
    tiny.memoryKiB = 8;
    tiny.iterations = 1;
    EXPECT_THROW(static_cast<void>(argon2id("password", "short", tiny)), ArgumentError); // salt under 8 bytes
}

} // namespace
} // namespace vesk
