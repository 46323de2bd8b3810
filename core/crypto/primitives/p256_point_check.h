#pragma once

#include <QByteArrayView>

namespace vesk {

// The affine point check of NIST P-256 in plain modular arithmetic: x and y
// (unsigned big-endian) below the field prime, then y^2 = x^3 - 3x + b
// (mod p). Throws FormatError "public key coordinate out of range" or
// "public key point is not on P-256".
void validateP256Point(QByteArrayView x, QByteArrayView y);

} // namespace vesk
