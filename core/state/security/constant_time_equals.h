#pragma once

#include <QStringView>

namespace vesk {

// Equality of two texts in time that depends only on their lengths: the
// UTF-8 of both, the XOR of the lengths, then every index below the longer
// length (a missing byte counts as 0), never stopping at a difference.
[[nodiscard]] bool constantTimeEquals(QStringView a, QStringView b);

} // namespace vesk
