#include "vesk_voice_codec/src/ogg_stream_reader.h"

#include "vesk_voice_codec/src/byte_order.h"
#include "vesk_voice_codec/src/codec_error.h"
#include "vesk_voice_codec/src/codec_file.h"
#include "vesk_voice_codec/src/ogg_crc.h"

#include <array>
#include <cstring>
#include <numeric>

namespace vesk::voice {

namespace {

constexpr size_t kHeaderBytes = 27;

void malformedUnless(bool ok)
{
    if (!ok) {
        fail(status::kMalformed);
    }
}

} // namespace

OggPageContent OggStreamReader::nextPage()
{
    std::array<uint8_t, kHeaderBytes> header {};
    m_input.readExact(header.data(), header.size());
    const uint8_t type = header[5];
    malformedUnless(std::memcmp(header.data(), "OggS", 4) == 0 && header[4] == 0 && type <= 0x07);
    malformedUnless(loadLe32(header.data() + 18) == m_pageIndex);
    const uint32_t serial = loadLe32(header.data() + 14);
    if (m_pageIndex == 0) {
        malformedUnless((type & (ogg_header_type::kContinued | ogg_header_type::kFirst)) == ogg_header_type::kFirst);
        m_serial = serial;
    } else {
        malformedUnless((type & ogg_header_type::kFirst) == 0 && serial == m_serial);
    }
    malformedUnless(((type & ogg_header_type::kContinued) != 0) == m_pendingStarted);

    std::array<uint8_t, 255> lacing {};
    const size_t segments = header[26];
    m_input.readExact(lacing.data(), segments);
    const size_t bodyBytes = std::accumulate(lacing.begin(), lacing.begin() + segments, size_t {0});
    std::vector<uint8_t> body(bodyBytes);
    m_input.readExact(body.data(), body.size());

    const uint32_t stored = loadLe32(header.data() + 22);
    storeLe32(header.data() + 22, 0);
    uint32_t crc = oggCrcUpdate(0, header.data(), header.size());
    crc = oggCrcUpdate(crc, lacing.data(), segments);
    crc = oggCrcUpdate(crc, body.data(), body.size());
    malformedUnless(crc == stored);

    OggPageContent page;
    size_t at = 0;
    for (size_t i = 0; i < segments; ++i) {
        const size_t v = lacing[i];
        if (m_pending.size() + v > kMaxPacketBytes) {
            fail(status::kLimit);
        }
        m_pending.insert(m_pending.end(), body.begin() + static_cast<ptrdiff_t>(at),
                         body.begin() + static_cast<ptrdiff_t>(at + v));
        m_pendingStarted = true;
        at += v;
        if (v < 255) {
            page.packets.push_back(std::move(m_pending));
            m_pending = OggPacket {};
            m_pendingStarted = false;
        }
    }
    page.endOfStream = (type & ogg_header_type::kLast) != 0;
    if (page.endOfStream) {
        malformedUnless(!page.packets.empty() && !m_pendingStarted);
    }
    page.granule = loadLe64(header.data() + 6);
    ++m_pageIndex;
    return page;
}

} // namespace vesk::voice
