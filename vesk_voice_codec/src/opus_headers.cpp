#include "vesk_voice_codec/src/opus_headers.h"

#include "vesk_voice_codec/src/byte_order.h"

#include <cstring>
#include <string_view>

namespace vesk::voice {

namespace {

constexpr std::string_view kVendor = "Vesk/libopus-1.6.1";

} // namespace

OggPacket opusHeadPacket(uint16_t channels, uint16_t preSkip, uint32_t inputRate)
{
    OggPacket head(19);
    std::memcpy(head.data(), "OpusHead", 8);
    head[8] = 1;
    head[9] = static_cast<uint8_t>(channels);
    storeLe16(head.data() + 10, preSkip);
    storeLe32(head.data() + 12, inputRate);
    storeLe16(head.data() + 16, 0);
    head[18] = 0;
    return head;
}

OggPacket opusTagsPacket()
{
    OggPacket tags(8 + 4 + kVendor.size() + 4);
    std::memcpy(tags.data(), "OpusTags", 8);
    storeLe32(tags.data() + 8, static_cast<uint32_t>(kVendor.size()));
    std::memcpy(tags.data() + 12, kVendor.data(), kVendor.size());
    storeLe32(tags.data() + 12 + kVendor.size(), 0);
    return tags;
}

} // namespace vesk::voice
