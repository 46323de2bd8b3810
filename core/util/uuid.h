#pragma once

#include <QString>

#include <array>

namespace vesk {

class RandomSource;

// A random (version 4) UUID in the RFC 4122 layout, lower case, drawing one
// byte at a time from the source.
[[nodiscard]] QString randomUuidV4(RandomSource& random);

// The same layout for sixteen given bytes, with the version and variant bits set.
[[nodiscard]] QString uuidV4FromBytes(std::array<unsigned char, 16> bytes);

} // namespace vesk
