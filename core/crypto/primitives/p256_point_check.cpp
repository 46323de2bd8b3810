#include "core/crypto/primitives/p256_point_check.h"

#include "core/crypto/primitives/openssl_handles.h"
#include "core/util/errors.h"

namespace vesk {

namespace {

using namespace crypto_detail;

const char* const kPrimeHex = "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff";
const char* const kCurveBHex = "5ac635d8aa3a93e7b3ebbd55769886bc651d06b0cc53b0f63bce3c3e27d2604b";

BignumPtr fromHex(const char* hex)
{
    BIGNUM* value = nullptr;
    if (BN_hex2bn(&value, hex) == 0) {
        throw StateError(QStringLiteral("P-256 constants unavailable"));
    }
    return BignumPtr(value);
}

BignumPtr unsignedBigInt(QByteArrayView bytes)
{
    BignumPtr value(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), nullptr));
    if (!value) {
        throw StateError(QStringLiteral("P-256 arithmetic failed"));
    }
    return value;
}

} // namespace

void validateP256Point(QByteArrayView x, QByteArrayView y)
{
    const ErrorQueueMark mark;
    static const BIGNUM* const prime = fromHex(kPrimeHex).release();
    static const BIGNUM* const curveB = fromHex(kCurveBHex).release();
    const BignumPtr xValue = unsignedBigInt(x);
    const BignumPtr yValue = unsignedBigInt(y);
    if (BN_cmp(xValue.get(), prime) >= 0 || BN_cmp(yValue.get(), prime) >= 0) {
        throw FormatError(QStringLiteral("public key coordinate out of range"));
    }
    const BignumContextPtr context(BN_CTX_new());
    const BignumPtr left(BN_new());
    const BignumPtr cube(BN_new());
    const BignumPtr threeX(BN_new());
    const BignumPtr right(BN_new());
    const BignumPtr three(BN_new());
    const bool computed = context && left && cube && threeX && right && three && BN_set_word(three.get(), 3) == 1
                          && BN_mod_sqr(left.get(), yValue.get(), prime, context.get()) == 1
                          && BN_mod_sqr(cube.get(), xValue.get(), prime, context.get()) == 1
                          && BN_mod_mul(cube.get(), cube.get(), xValue.get(), prime, context.get()) == 1
                          && BN_mod_mul(threeX.get(), three.get(), xValue.get(), prime, context.get()) == 1
                          && BN_mod_sub(right.get(), cube.get(), threeX.get(), prime, context.get()) == 1
                          && BN_mod_add(right.get(), right.get(), curveB, prime, context.get()) == 1;
    if (!computed) {
        throw StateError(QStringLiteral("P-256 arithmetic failed"));
    }
    if (BN_cmp(left.get(), right.get()) != 0) {
        throw FormatError(QStringLiteral("public key point is not on P-256"));
    }
}

} // namespace vesk
