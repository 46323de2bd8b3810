// The two header packets of an Ogg Opus stream as this library writes them.
#pragma once

#include "vesk_voice_codec/src/ogg_page_writer.h"

#include <cstdint>

namespace vesk::voice {

// OpusHead: version 1, output gain 0, channel mapping family 0.
[[nodiscard]] OggPacket opusHeadPacket(uint16_t channels, uint16_t preSkip, uint32_t inputRate);
// OpusTags: our vendor string and no user comments.
[[nodiscard]] OggPacket opusTagsPacket();

} // namespace vesk::voice
