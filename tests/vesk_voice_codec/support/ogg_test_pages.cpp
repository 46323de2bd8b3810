#include "tests/vesk_voice_codec/support/ogg_test_pages.h"

#include "vesk_voice_codec/src/ogg_crc.h"

#include <opus.h>

#include <cstring>
#include <numeric>
#include <stdexcept>

namespace vesk::test {

namespace {

uint64_t loadLe(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

void storeLe(Bytes& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

} // namespace

std::vector<TestOggPage> parseOggPages(const Bytes& file)
{
    std::vector<TestOggPage> pages;
    size_t at = 0;
    while (at < file.size()) {
        if (file.size() - at < 27) {
            throw std::runtime_error("short Ogg page header");
        }
        const uint8_t* p = file.data() + at;
        TestOggPage page;
        std::memcpy(page.capture.data(), p, 4);
        page.version = p[4];
        page.type = p[5];
        page.granule = loadLe(p + 6, 8);
        page.serial = static_cast<uint32_t>(loadLe(p + 14, 4));
        page.sequence = static_cast<uint32_t>(loadLe(p + 18, 4));
        page.crc = static_cast<uint32_t>(loadLe(p + 22, 4));
        const size_t segments = p[26];
        if (file.size() - at < 27 + segments) {
            throw std::runtime_error("short lacing");
        }
        page.lacing.assign(p + 27, p + 27 + segments);
        const size_t body = std::accumulate(page.lacing.begin(), page.lacing.end(), size_t {0});
        if (file.size() - at < 27 + segments + body) {
            throw std::runtime_error("short body");
        }
        page.body.assign(p + 27 + segments, p + 27 + segments + body);
        pages.push_back(std::move(page));
        at += 27 + segments + body;
    }
    return pages;
}

Bytes serializeOggPages(const std::vector<TestOggPage>& pages, bool fixCrc)
{
    Bytes out;
    for (const TestOggPage& page : pages) {
        const size_t start = out.size();
        out.insert(out.end(), page.capture.begin(), page.capture.end());
        out.push_back(page.version);
        out.push_back(page.type);
        storeLe(out, page.granule, 8);
        storeLe(out, page.serial, 4);
        storeLe(out, page.sequence, 4);
        storeLe(out, fixCrc ? 0 : page.crc, 4);
        out.push_back(static_cast<uint8_t>(page.lacing.size()));
        out.insert(out.end(), page.lacing.begin(), page.lacing.end());
        out.insert(out.end(), page.body.begin(), page.body.end());
        if (fixCrc) {
            const uint32_t crc = voice::oggCrcUpdate(0, out.data() + start, out.size() - start);
            for (int i = 0; i < 4; ++i) {
                out[start + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
            }
        }
    }
    return out;
}

TestOggPage pageOf(const std::vector<Bytes>& packets, uint8_t type, uint64_t granule, bool openLast)
{
    TestOggPage page;
    page.type = type;
    page.granule = granule;
    for (size_t i = 0; i < packets.size(); ++i) {
        const Bytes& packet = packets[i];
        const bool open = openLast && i + 1 == packets.size();
        if (open && packet.size() % 255 != 0) {
            throw std::runtime_error("an open packet needs a multiple of 255 bytes on this page");
        }
        page.lacing.insert(page.lacing.end(), packet.size() / 255, uint8_t {255});
        if (!open) {
            page.lacing.push_back(static_cast<uint8_t>(packet.size() % 255));
        }
        page.body.insert(page.body.end(), packet.begin(), packet.end());
    }
    return page;
}

std::vector<Bytes> packetsOf(const std::vector<TestOggPage>& pages)
{
    std::vector<Bytes> packets;
    Bytes pending;
    for (const TestOggPage& page : pages) {
        size_t at = 0;
        for (uint8_t v : page.lacing) {
            pending.insert(pending.end(), page.body.begin() + static_cast<ptrdiff_t>(at),
                           page.body.begin() + static_cast<ptrdiff_t>(at + v));
            at += v;
            if (v < 255) {
                packets.push_back(std::move(pending));
                pending.clear();
            }
        }
    }
    return packets;
}

uint64_t OpusStreamParts::totalSamples() const
{
    return std::accumulate(samples.begin(), samples.end(), uint64_t {0});
}

OpusStreamParts opusPartsOf(const Bytes& file)
{
    const std::vector<Bytes> packets = packetsOf(parseOggPages(file));
    if (packets.size() < 3) {
        throw std::runtime_error("not an Opus stream with audio");
    }
    OpusStreamParts parts;
    parts.head = packets[0];
    parts.tags = packets[1];
    for (size_t i = 2; i < packets.size(); ++i) {
        const int n = opus_packet_get_nb_samples(packets[i].data(), static_cast<opus_int32>(packets[i].size()), 48000);
        if (n <= 0) {
            throw std::runtime_error("undecodable packet in a source stream");
        }
        parts.audio.push_back(packets[i]);
        parts.samples.push_back(static_cast<uint64_t>(n));
    }
    return parts;
}

std::vector<TestOggPage> layOutStream(const OpusStreamParts& parts, size_t perPage,
                                      std::optional<uint64_t> finalGranule)
{
    std::vector<TestOggPage> pages;
    pages.push_back(pageOf({parts.head}, 0x02, 0));
    pages.push_back(pageOf({parts.tags}, 0, 0));
    uint64_t granule = 0;
    for (size_t i = 0; i < parts.audio.size(); i += perPage) {
        const size_t end = std::min(parts.audio.size(), i + perPage);
        std::vector<Bytes> chunk(parts.audio.begin() + static_cast<ptrdiff_t>(i),
                                 parts.audio.begin() + static_cast<ptrdiff_t>(end));
        for (size_t k = i; k < end; ++k) {
            granule += parts.samples[k];
        }
        const bool last = end == parts.audio.size();
        pages.push_back(pageOf(chunk, last ? 0x04 : 0, last ? finalGranule.value_or(granule) : granule));
    }
    renumber(pages);
    return pages;
}

void renumber(std::vector<TestOggPage>& pages)
{
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i].sequence = static_cast<uint32_t>(i);
    }
}

} // namespace vesk::test
