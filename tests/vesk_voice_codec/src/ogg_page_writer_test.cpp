#include "tests/vesk_voice_codec/support/ogg_test_pages.h"
#include "vesk_voice_codec/src/codec_error.h"
#include "vesk_voice_codec/src/ogg_crc.h"
#include "vesk_voice_codec/src/ogg_page_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vesk::voice {
namespace {

TEST(OggCrcTest, MatchesTheCatalogueCheckValue)
{
    // CRC-32/CKSUM of "123456789" is 0x765E7680 with a final inversion; the
    // Ogg variant has none.
    const char* check = "123456789";
    EXPECT_EQ(oggCrcUpdate(0, reinterpret_cast<const uint8_t*>(check), 9), 0x765E7680u ^ 0xFFFFFFFFu);
    EXPECT_EQ(oggCrcUpdate(0, nullptr, 0), 0u);
}

TEST(OggCrcTest, UpdatesIncrementally)
{
    const uint8_t bytes[] = {'O', 'g', 'g', 'S', 0, 2, 9, 8, 7};
    const uint32_t whole = oggCrcUpdate(0, bytes, sizeof bytes);
    EXPECT_EQ(oggCrcUpdate(oggCrcUpdate(0, bytes, 4), bytes + 4, sizeof bytes - 4), whole);
}

struct LacingCase {
    const char* name;
    std::vector<size_t> packetSizes;
    std::vector<uint8_t> lacing;
};

class OggLacingTest : public ::testing::TestWithParam<LacingCase> {};

TEST_P(OggLacingTest, LaysOutLacingValuesAndBody)
{
    std::vector<OggPacket> packets;
    size_t total = 0;
    for (size_t i = 0; i < GetParam().packetSizes.size(); ++i) {
        packets.emplace_back(GetParam().packetSizes[i], static_cast<uint8_t>(i + 1));
        total += GetParam().packetSizes[i];
    }
    const std::vector<uint8_t> page = layOutOggPage(packets, ogg_header_type::kLast, 123456789012ull, 7);
    const std::vector<test::TestOggPage> parsed = test::parseOggPages(page);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].lacing, GetParam().lacing);
    EXPECT_EQ(parsed[0].body.size(), total);
    EXPECT_EQ(parsed[0].granule, 123456789012ull);
    EXPECT_EQ(parsed[0].sequence, 7u);
    EXPECT_EQ(parsed[0].type, ogg_header_type::kLast);
    EXPECT_EQ(std::memcmp(page.data() + 14, "KSEV", 4), 0);
    EXPECT_EQ(test::packetsOf(parsed).size(), packets.size());
    // The stored checksum is the one recomputed over the page.
    EXPECT_EQ(test::serializeOggPages(parsed), page);
}

INSTANTIATE_TEST_SUITE_P(Packets, OggLacingTest,
                         ::testing::Values(LacingCase{"small", {10}, {10}},
                                           LacingCase{"emptyPacket", {0}, {0}},
                                           LacingCase{"exactly255", {255}, {255, 0}},
                                           LacingCase{"over255", {300}, {255, 45}},
                                           LacingCase{"three", {1, 510, 254}, {1, 255, 255, 0, 254}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedPageCase {
    const char* name;
    std::vector<size_t> packetSizes;
};

class OggRefusedPageTest : public ::testing::TestWithParam<RefusedPageCase> {};

TEST_P(OggRefusedPageTest, IsAnInvalidArgument)
{
    std::vector<OggPacket> packets;
    for (size_t size : GetParam().packetSizes) {
        packets.emplace_back(size, 0);
    }
    try {
        (void)layOutOggPage(packets, 0, 0, 0);
        ADD_FAILURE() << "laid out";
    } catch (const Error& error) {
        EXPECT_EQ(error.code, status::kInvalid);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, OggRefusedPageTest,
                         ::testing::Values(RefusedPageCase{"noPackets", {}},
                                           // 255 lacing values fit, 256 do not.
                                           RefusedPageCase{"tooManyLacingValues", std::vector<size_t>(256, 1)},
                                           // 65 025 bytes need 256 lacing values already.
                                           RefusedPageCase{"bodyTooLarge", {65025}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OggPageLayoutTest, HoldsTheLargestBodyThatFits)
{
    // 254 full segments + one of 254 bytes: 255 lacing values.
    const std::vector<OggPacket> packets{OggPacket(254 * 255 + 254, 1)};
    const std::vector<uint8_t> page = layOutOggPage(packets, 0, 0, 0);
    EXPECT_EQ(page[26], 255);
}

} // namespace
} // namespace vesk::voice
