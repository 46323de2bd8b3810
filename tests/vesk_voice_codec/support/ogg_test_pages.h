// Ogg pages taken apart and put back together, to build streams that break
// one rule at a time.
#pragma once

#include "tests/vesk_voice_codec/support/voice_test_files.h"

#include <array>
#include <optional>
#include <cstdint>
#include <vector>

namespace vesk::test {

inline constexpr uint64_t kNoGranule = ~uint64_t {0};

struct TestOggPage {
    std::array<uint8_t, 4> capture {'O', 'g', 'g', 'S'};
    uint8_t version = 0;
    uint8_t type = 0;
    uint64_t granule = 0;
    uint32_t serial = 0x5645534B; // "KSEV" read little-endian
    uint32_t sequence = 0;
    uint32_t crc = 0;
    std::vector<uint8_t> lacing;
    Bytes body;
};

// Every page of a file whose framing is sound (checksums are not checked).
[[nodiscard]] std::vector<TestOggPage> parseOggPages(const Bytes& file);
// With fixCrc the checksums are recomputed; otherwise the stored ones are kept.
[[nodiscard]] Bytes serializeOggPages(const std::vector<TestOggPage>& pages, bool fixCrc = true);

// Lacing for packets back to back; with openLast the last packet continues
// on the next page (its lacing ends in 255).
[[nodiscard]] TestOggPage pageOf(const std::vector<Bytes>& packets, uint8_t type, uint64_t granule,
                                 bool openLast = false);
// The packets of a stream, joined across pages.
[[nodiscard]] std::vector<Bytes> packetsOf(const std::vector<TestOggPage>& pages);

// A stream's packets with their durations, to lay out again in other ways.
struct OpusStreamParts {
    Bytes head;
    Bytes tags;
    std::vector<Bytes> audio;
    std::vector<uint64_t> samples; // per audio packet, at 48 kHz
    [[nodiscard]] uint16_t preSkip() const { return static_cast<uint16_t>(head[10] | (head[11] << 8)); }
    [[nodiscard]] uint64_t totalSamples() const;
};

[[nodiscard]] OpusStreamParts opusPartsOf(const Bytes& file);

// Headers on their own pages, perPage audio packets per page, running
// granules, the last page end-of-stream with finalGranule (default: all
// decoded samples), sequence numbers from 0.
[[nodiscard]] std::vector<TestOggPage> layOutStream(const OpusStreamParts& parts, size_t perPage = 5,
                                                    std::optional<uint64_t> finalGranule = std::nullopt);
void renumber(std::vector<TestOggPage>& pages);

} // namespace vesk::test
