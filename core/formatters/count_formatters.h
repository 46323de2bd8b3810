#pragma once

#include <QString>

// Counts as the short Russian texts of cards and counters.
namespace vesk::formatters {

// "999", "1,5К", "1000К", "1,3М", "2,5Б", "-1,5К"; any int64, the minimum
// included.
[[nodiscard]] QString compactCount(qint64 count);

// The compact count, a space and the right plural of "подписчик".
[[nodiscard]] QString followerCountLabel(qint64 count);

} // namespace vesk::formatters
