#pragma once

#include <QString>

namespace vesk {

class RandomSource;

// A random (version 4) UUID in the RFC 4122 layout, lower case, from the
// secure random source unless another is given.
[[nodiscard]] QString secureUuidV4();
[[nodiscard]] QString secureUuidV4(RandomSource& random);

} // namespace vesk
