#include "core/challenges/challenge_formatting.h"

#include "core/util/random_source.h"

namespace vesk {

QString formatInteger(qint64 n)
{
    const QString digits = QString::number(n);
    const qsizetype sign = digits.startsWith(QLatin1Char('-')) ? 1 : 0;
    QString out = digits.left(sign);
    const qsizetype count = digits.size() - sign;
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) {
            out.append(QLatin1Char(' '));
        }
        out.append(digits[sign + i]);
    }
    return out;
}

QString newChallengeIdempotencyKey()
{
    return newChallengeIdempotencyKey(SecureRandom::secure());
}

QString newChallengeIdempotencyKey(RandomSource& random)
{
    unsigned char bytes[16];
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(random.nextInt(256));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static const char kHex[] = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out.append(QLatin1Char('-'));
        }
        out.append(QLatin1Char(kHex[bytes[i] >> 4]));
        out.append(QLatin1Char(kHex[bytes[i] & 0x0F]));
    }
    return out;
}

} // namespace vesk
