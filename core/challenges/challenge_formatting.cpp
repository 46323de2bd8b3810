#include "core/challenges/challenge_formatting.h"

#include "core/util/random_source.h"
#include "core/util/uuid.h"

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
    return randomUuidV4(random);
}

} // namespace vesk
