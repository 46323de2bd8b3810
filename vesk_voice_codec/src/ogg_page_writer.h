// Writes the pages of our one logical Ogg stream (serial "KSEV"); packets
// never span pages.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vesk::voice {

class CodecFile;

namespace ogg_header_type {
inline constexpr uint8_t kContinued = 0x01;
inline constexpr uint8_t kFirst = 0x02;
inline constexpr uint8_t kLast = 0x04;
} // namespace ogg_header_type

using OggPacket = std::vector<uint8_t>;

// The page bytes with their checksum; a page that cannot be laid out
// (no packets, over 255 lacing values or 65 025 body bytes) -> Error 2.
[[nodiscard]] std::vector<uint8_t> layOutOggPage(std::span<const OggPacket> packets, uint8_t headerType,
                                                 uint64_t granule, uint32_t sequence);

class OggPageWriter {
public:
    explicit OggPageWriter(CodecFile& output) noexcept : m_output(output) {}

    void writePage(std::span<const OggPacket> packets, uint8_t headerType, uint64_t granule);

private:
    CodecFile& m_output;
    uint32_t m_sequence = 0;
};

} // namespace vesk::voice
