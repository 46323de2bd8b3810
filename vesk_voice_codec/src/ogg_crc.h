// The Ogg page checksum: CRC-32, polynomial 0x04C11DB7, initial value 0,
// most significant bit first, no final inversion.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk::voice {

[[nodiscard]] uint32_t oggCrcUpdate(uint32_t crc, const uint8_t* data, size_t n) noexcept;

} // namespace vesk::voice
