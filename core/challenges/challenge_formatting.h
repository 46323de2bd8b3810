#pragma once

#include <QString>

namespace vesk {

class RandomSource;

// Decimal digits grouped by three with spaces: 1234567 gives "1 234 567".
[[nodiscard]] QString formatInteger(qint64 n);

// A new version-4 UUID in lower case, for one submission and its retries.
[[nodiscard]] QString newChallengeIdempotencyKey();
[[nodiscard]] QString newChallengeIdempotencyKey(RandomSource& random);

} // namespace vesk
