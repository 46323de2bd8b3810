// Strict single-stream Ogg demuxer: checks every page's framing, sequence,
// serial, continuation and checksum, and joins packets across pages.
#pragma once

#include "vesk_voice_codec/src/ogg_page_writer.h"

#include <cstdint>
#include <vector>

namespace vesk::voice {

class CodecFile;

inline constexpr uint64_t kNoGranule = ~uint64_t {0};
inline constexpr size_t kMaxPacketBytes = 65536;

struct OggPageContent {
    bool endOfStream = false;
    uint64_t granule = kNoGranule;
    // Packets that end on this page, in order.
    std::vector<OggPacket> packets;
};

class OggStreamReader {
public:
    explicit OggStreamReader(CodecFile& input) noexcept : m_input(input) {}

    // The next page; any violation -> Error 4, an oversized packet -> Error 5.
    [[nodiscard]] OggPageContent nextPage();
    [[nodiscard]] bool packetPending() const noexcept { return m_pendingStarted; }

private:
    CodecFile& m_input;
    uint32_t m_pageIndex = 0;
    uint32_t m_serial = 0;
    OggPacket m_pending;
    bool m_pendingStarted = false;
};

} // namespace vesk::voice
