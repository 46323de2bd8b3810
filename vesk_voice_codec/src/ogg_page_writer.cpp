#include "vesk_voice_codec/src/ogg_page_writer.h"

#include "vesk_voice_codec/src/byte_order.h"
#include "vesk_voice_codec/src/codec_error.h"
#include "vesk_voice_codec/src/codec_file.h"
#include "vesk_voice_codec/src/ogg_crc.h"

#include <cstring>

namespace vesk::voice {

namespace {

constexpr size_t kHeaderBytes = 27;
constexpr size_t kMaxLacingValues = 255;
constexpr size_t kMaxBodyBytes = 65025;

} // namespace

std::vector<uint8_t> layOutOggPage(std::span<const OggPacket> packets, uint8_t headerType, uint64_t granule,
                                   uint32_t sequence)
{
    if (packets.empty()) {
        fail(status::kInvalid);
    }
    std::vector<uint8_t> lacing;
    size_t bodyBytes = 0;
    for (const OggPacket& packet : packets) {
        const size_t n = packet.size();
        if (lacing.size() + n / 255 + 1 > kMaxLacingValues) {
            fail(status::kInvalid);
        }
        lacing.insert(lacing.end(), n / 255, uint8_t {255});
        lacing.push_back(static_cast<uint8_t>(n % 255));
        bodyBytes += n;
        if (bodyBytes > kMaxBodyBytes) {
            fail(status::kInvalid);
        }
    }

    std::vector<uint8_t> page(kHeaderBytes + lacing.size() + bodyBytes);
    uint8_t* p = page.data();
    std::memcpy(p, "OggS", 4);
    p[4] = 0;
    p[5] = headerType;
    storeLe64(p + 6, granule);
    std::memcpy(p + 14, "KSEV", 4);
    storeLe32(p + 18, sequence);
    storeLe32(p + 22, 0);
    p[26] = static_cast<uint8_t>(lacing.size());
    std::memcpy(p + kHeaderBytes, lacing.data(), lacing.size());
    size_t at = kHeaderBytes + lacing.size();
    for (const OggPacket& packet : packets) {
        if (!packet.empty()) {
            std::memcpy(p + at, packet.data(), packet.size());
        }
        at += packet.size();
    }
    storeLe32(p + 22, oggCrcUpdate(0, page.data(), page.size()));
    return page;
}

void OggPageWriter::writePage(std::span<const OggPacket> packets, uint8_t headerType, uint64_t granule)
{
    const std::vector<uint8_t> page = layOutOggPage(packets, headerType, granule, m_sequence);
    ++m_sequence;
    m_output.write(page.data(), page.size());
}

} // namespace vesk::voice
