#include "desktop/video_editor/movie_layout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace vesk::video_editor {

namespace {

constexpr std::uint64_t kMaxMoviePayload = 64ull * 1024 * 1024;
constexpr std::size_t kMaxBoxes = 100000;
constexpr std::size_t kMaxTracks = 64;
constexpr std::uint32_t kMaxEditEntries = 64;
constexpr std::uint32_t kMaxFirstSample = 16u * 1024 * 1024;
constexpr double kMaxSeconds = 604800.0;

[[noreturn]] void fail(const char* text)
{
    throw std::runtime_error(text);
}

void need(ByteSpan span, std::size_t offset, std::size_t length)
{
    if (offset > span.size || length > span.size - offset) {
        fail("Truncated movie metadata");
    }
}

std::uint32_t be16(ByteSpan span, std::size_t offset)
{
    need(span, offset, 2);
    return (std::uint32_t(span.data[offset]) << 8) | span.data[offset + 1];
}

std::uint32_t be32(ByteSpan span, std::size_t offset)
{
    need(span, offset, 4);
    const std::uint8_t* p = span.data + offset;
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}


std::uint64_t be64(const std::uint8_t* p)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value = (value << 8) | p[i];
    }
    return value;
}

ByteSpan subspan(ByteSpan span, std::size_t offset)
{
    if (offset >= span.size) {
        return {};
    }
    return {span.data + offset, span.size - offset};
}

// Unsigned durations of 64 bits: any value past int64 is far past the limit.
std::int64_t unsignedToEditorTime(std::uint64_t value, std::uint32_t timescale)
{
    if (value > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
        fail("Movie timeline exceeds the editor limit");
    }
    return ToEditorTime(std::int64_t(value), timescale);
}

struct Header {
    std::uint32_t timescale = 0;
    std::uint64_t duration = 0;
};

Header readHeader(ByteSpan payload, const char* versionFailure)
{
    need(payload, 0, 4);
    const std::uint8_t version = payload.data[0];
    if (version > 1) {
        fail(versionFailure);
    }
    if (version == 0) {
        return {be32(payload, 12), be32(payload, 16)};
    }
    return {be32(payload, 20), ReadBigEndian64(payload, 24)};
}

void readCompositionOffset(ByteSpan ctts, std::uint32_t timescale, MovieTrack& track)
{
    if (ctts.size == 0) {
        return;
    }
    need(ctts, 0, 8);
    if (be32(ctts, 4) == 0) {
        return;
    }
    const std::uint8_t version = ctts.data[0];
    if (version > 1 || be32(ctts, 8) == 0) {
        fail("Invalid composition time table");
    }
    const std::uint32_t raw = be32(ctts, 12);
    const std::int64_t offset = version == 0 ? std::int64_t(raw) : std::int64_t(std::int32_t(raw));
    track.composition_offset = ToEditorTime(offset, timescale);
}

// True when the list has entries.
bool readEditList(ByteSpan elst, std::uint32_t movieTimescale, std::uint32_t trackTimescale, MovieTrack& track)
{
    if (elst.size == 0) {
        return false;
    }
    const std::uint32_t count = be32(elst, 4);
    const std::uint8_t version = elst.data[0];
    if (version > 1 || count > kMaxEditEntries) {
        fail("Unsupported edit list");
    }
    const std::size_t entrySize = version == 0 ? 12 : 20;
    std::int64_t emptySum = 0;
    bool normalSeen = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 8 + std::size_t(i) * entrySize;
        std::uint64_t segment = 0;
        std::int64_t mediaTime = 0;
        std::size_t rateAt = 0;
        if (version == 0) {
            segment = be32(elst, at);
            mediaTime = std::int32_t(be32(elst, at + 4));
            rateAt = at + 8;
        } else {
            segment = ReadBigEndian64(elst, at);
            mediaTime = std::int64_t(ReadBigEndian64(elst, at + 8));
            rateAt = at + 16;
        }
        if (be32(elst, rateAt) != 0x00010000u) {
            fail("Unsupported movie edit rate");
        }
        if (mediaTime == -1) {
            if (normalSeen) {
                fail("Nonlinear movie edit list is unsupported");
            }
            emptySum += unsignedToEditorTime(segment, movieTimescale);
            continue;
        }
        if (mediaTime < 0 || normalSeen) {
            fail("Nonlinear movie edit list is unsupported");
        }
        normalSeen = true;
        track.edit_media_time = ToEditorTime(mediaTime, trackTimescale);
        track.edit_start = emptySum;
        track.end = emptySum + unsignedToEditorTime(segment, movieTimescale);
    }
    return count > 0;
}

void locateFirstSample(ByteSpan stbl, std::uint64_t fileSize, MovieTrack& track)
{
    const ByteSpan stsz = FindBox(stbl, FourCc("stsz"));
    if (be32(stsz, 8) == 0) {
        fail("Invalid movie sample table");
    }
    const ByteSpan stsc = FindBox(stbl, FourCc("stsc"));
    if (be32(stsc, 4) == 0 || be32(stsc, 8) != 1 || be32(stsc, 12) == 0) {
        fail("Invalid movie sample table");
    }
    ByteSpan chunks = FindBox(stbl, FourCc("stco"));
    const bool wide = chunks.data == nullptr;
    if (wide) {
        chunks = FindBox(stbl, FourCc("co64"));
    }
    if (be32(chunks, 4) == 0) {
        fail("Invalid movie sample table");
    }
    std::uint32_t size = be32(stsz, 4);
    if (size == 0) {
        size = be32(stsz, 12);
    }
    const std::uint64_t offset = wide ? ReadBigEndian64(chunks, 8) : be32(chunks, 8);
    if (size == 0 || size > kMaxFirstSample || offset > fileSize || size > fileSize - offset) {
        fail("Invalid first movie sample");
    }
    track.first_sample_size = size;
    track.first_sample_offset = offset;
}

void readTrack(ByteSpan trak, std::uint32_t movieTimescale, std::uint64_t fileSize, MovieLayout& layout)
{
    const ByteSpan mdia = FindBox(trak, FourCc("mdia"));
    const std::uint32_t handler = be32(FindBox(mdia, FourCc("hdlr")), 8);
    if (handler != FourCc("vide") && handler != FourCc("soun")) {
        return;
    }
    if (layout.tracks.size() >= kMaxTracks) {
        fail("Too many movie tracks");
    }
    MovieTrack track;
    track.handler = handler;
    const Header media = readHeader(FindBox(mdia, FourCc("mdhd")), "Unsupported track header version");
    if (media.timescale == 0) {
        fail("Invalid track time scale");
    }
    track.end = unsignedToEditorTime(media.duration, media.timescale);
    const ByteSpan stbl = FindBox(FindBox(mdia, FourCc("minf")), FourCc("stbl"));
    if (handler == FourCc("vide")) {
        track.original_required = DescriptionRequiresOriginal(FindBox(stbl, FourCc("stsd")));
    }
    readCompositionOffset(FindBox(stbl, FourCc("ctts")), media.timescale, track);
    const bool edited =
        readEditList(FindBox(FindBox(trak, FourCc("edts")), FourCc("elst")), movieTimescale, media.timescale, track);
    const ByteSpan stts = FindBox(stbl, FourCc("stts"));
    if (stts.size > 0) {
        need(stts, 0, 8);
    }
    if (stts.size == 0 || be32(stts, 4) == 0) {
        if (edited) {
            fail("Fragmented edit list cannot be mapped safely");
        }
        layout.tracks.push_back(track);
        return;
    }
    track.has_samples = true;
    locateFirstSample(stbl, fileSize, track);
    layout.tracks.push_back(track);
}

// The first "moov" payload, or empty when the file holds none. Throws for a
// file that claims to be a movie and is broken.
bool loadMoviePayload(const MovieByteSource& source, std::uint64_t fileSize, std::vector<std::uint8_t>& payload)
{
    bool movieSeen = false;
    std::uint64_t p = 0;
    while (fileSize >= 8 && p <= fileSize - 8) {
        std::uint8_t header[16];
        if (!source.readAt(p, header, 8)) {
            break;
        }
        std::uint64_t size = be64(header) >> 32;
        const std::uint32_t type = std::uint32_t(be64(header));
        std::uint64_t headerSize = 8;
        if (size == 1) {
            if (!source.readAt(p + 8, header + 8, 8)) {
                break;
            }
            size = be64(header + 8);
            headerSize = 16;
        } else if (size == 0) {
            size = fileSize - p;
        }
        if (type == FourCc("ftyp") || type == FourCc("moov")) {
            movieSeen = true;
        }
        if (size < headerSize || size > fileSize - p) {
            if (movieSeen) {
                fail("Invalid movie container");
            }
            return false;
        }
        if (type != FourCc("moov")) {
            p += size;
            continue;
        }
        const std::uint64_t length = size - headerSize;
        if (length > kMaxMoviePayload) {
            fail("Movie metadata is too large");
        }
        payload.resize(std::size_t(length));
        if (!source.readAt(p + headerSize, payload.data(), payload.size())) {
            fail("Truncated movie metadata");
        }
        break;
    }
    if (payload.empty()) {
        if (movieSeen) {
            fail("Movie metadata is missing");
        }
        return false;
    }
    return true;
}

// Walks a sequence parameter set up to its colour description; only the
// lengths of the fields before it matter.
bool sequenceRequiresOriginal(AvcBitReader& bits)
{
    const std::uint32_t profile = bits.ReadBits(8);
    bits.ReadBits(16);
    bits.ReadExpGolomb();
    switch (profile) {
    case 66:
    case 77:
    case 88:
        break;
    case 44:
    case 83:
    case 86:
    case 100:
    case 110:
    case 118:
    case 122:
    case 128:
    case 134:
    case 135:
    case 138:
    case 139:
    case 244: {
        const std::uint32_t chroma = bits.ReadExpGolomb();
        if (chroma > 3) {
            return true;
        }
        if (chroma == 3) {
            bits.ReadBits(1);
        }
        const std::uint32_t lumaDepth = bits.ReadExpGolomb();
        const std::uint32_t chromaDepth = bits.ReadExpGolomb();
        if (lumaDepth != 0 || chromaDepth != 0) {
            return true;
        }
        bits.ReadBits(1);
        if (bits.ReadBits(1) != 0) {
            return true;
        }
        break;
    }
    default:
        return true;
    }
    bits.ReadExpGolomb();
    const std::uint32_t orderType = bits.ReadExpGolomb();
    if (orderType == 0) {
        bits.ReadExpGolomb();
    } else if (orderType == 1) {
        bits.ReadBits(1);
        bits.ReadExpGolomb();
        bits.ReadExpGolomb();
        const std::uint32_t cycle = bits.ReadExpGolomb();
        if (cycle >= 256) {
            return true;
        }
        for (std::uint32_t i = 0; i < cycle; ++i) {
            bits.ReadExpGolomb();
        }
    } else if (orderType > 2) {
        return true;
    }
    bits.ReadExpGolomb();
    bits.ReadBits(1);
    bits.ReadExpGolomb();
    bits.ReadExpGolomb();
    if (bits.ReadBits(1) == 0) {
        bits.ReadBits(1);
    }
    bits.ReadBits(1);
    if (bits.ReadBits(1) != 0) {
        for (int i = 0; i < 4; ++i) {
            bits.ReadExpGolomb();
        }
    }
    if (bits.ReadBits(1) == 0) {
        return false;
    }
    if (bits.ReadBits(1) != 0 && bits.ReadBits(8) == 255) {
        bits.ReadBits(32);
    }
    if (bits.ReadBits(1) != 0) {
        bits.ReadBits(1);
    }
    if (bits.ReadBits(1) == 0) {
        return false;
    }
    bits.ReadBits(4);
    if (bits.ReadBits(1) == 0) {
        return false;
    }
    const std::uint32_t primaries = bits.ReadBits(8);
    const std::uint32_t transfer = bits.ReadBits(8);
    bits.ReadBits(8);
    return transfer == 16 || transfer == 18 || primaries == 9;
}

bool colourRequiresOriginal(ByteSpan colr)
{
    if (colr.size < 10) {
        return false;
    }
    const std::uint32_t kind = be32(colr, 0);
    if (kind != FourCc("nclx") && kind != FourCc("nclc")) {
        return false;
    }
    const std::uint32_t transfer = be16(colr, 6);
    return transfer == 16 || transfer == 18 || be16(colr, 4) == 9;
}

} // namespace

bool DescriptorByteSource::size(std::uint64_t& size, std::string& error) const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    size = st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
    return true;
}

bool DescriptorByteSource::readAt(std::uint64_t offset, std::uint8_t* out, std::size_t length) const
{
    std::size_t done = 0;
    while (done < length) {
        const std::uint64_t at = offset + done;
        if (at > std::uint64_t(std::numeric_limits<off_t>::max())) {
            return false;
        }
        const ssize_t got = ::pread(m_fd, out + done, length - done, off_t(at));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += std::size_t(got);
    }
    return true;
}

bool MemoryByteSource::size(std::uint64_t& size, std::string&) const
{
    size = m_bytes.size;
    return true;
}

bool MemoryByteSource::readAt(std::uint64_t offset, std::uint8_t* out, std::size_t length) const
{
    if (offset > m_bytes.size || length > m_bytes.size - offset) {
        return false;
    }
    if (length > 0) {
        std::memcpy(out, m_bytes.data + offset, length);
    }
    return true;
}

std::vector<MovieBox> ListBoxes(ByteSpan span)
{
    std::vector<MovieBox> boxes;
    std::size_t position = 0;
    while (position < span.size) {
        const std::size_t left = span.size - position;
        if (left < 8) {
            fail("Truncated movie metadata");
        }
        std::uint64_t size = be32(span, position);
        const std::uint32_t type = be32(span, position + 4);
        std::uint64_t header = 8;
        if (size == 1) {
            if (left < 16) {
                fail("Truncated movie metadata");
            }
            size = ReadBigEndian64(span, position + 8);
            header = 16;
        } else if (size == 0) {
            size = left;
        }
        if (size < header || size > left) {
            fail("Invalid movie box size");
        }
        boxes.push_back({type, {span.data + position + header, std::size_t(size - header)}});
        position += std::size_t(size);
        if (boxes.size() > kMaxBoxes) {
            fail("Too many movie boxes");
        }
    }
    return boxes;
}

ByteSpan FindBox(ByteSpan span, std::uint32_t type)
{
    for (const MovieBox& box : ListBoxes(span)) {
        if (box.type == type) {
            return box.payload;
        }
    }
    return {};
}

std::uint64_t ReadBigEndian64(ByteSpan span, std::size_t offset)
{
    need(span, offset, 8);
    return be64(span.data + offset);
}

std::int64_t ToEditorTime(std::int64_t value, std::uint32_t timescale)
{
    if (timescale == 0 || std::fabs(double(value)) / double(timescale) > kMaxSeconds) {
        fail("Movie timeline exceeds the editor limit");
    }
    // Within the limit the result stays below 2^43, exact in a double.
    return std::int64_t(std::round(double(value) * 10000000.0 / double(timescale)));
}

std::uint32_t AvcBitReader::ReadBits(unsigned n)
{
    if (n > 32 || m_bytes.size() * 8 - m_position < n) {
        fail("Truncated AVC colour header");
    }
    std::uint32_t value = 0;
    for (unsigned i = 0; i < n; ++i) {
        const std::uint8_t byte = m_bytes[m_position / 8];
        value = (value << 1) | ((byte >> (7 - m_position % 8)) & 1u);
        ++m_position;
    }
    return value;
}

std::uint32_t AvcBitReader::ReadExpGolomb()
{
    unsigned zeros = 0;
    while (ReadBits(1) == 0) {
        if (++zeros > 30) {
            fail("Invalid AVC colour header");
        }
    }
    return ReadBits(zeros) + ((std::uint32_t(1) << zeros) - 1);
}

bool AvcConfigRequiresOriginal(ByteSpan avcC) noexcept
{
    try {
        if (avcC.size < 6 || avcC.data[0] != 1 || (avcC.data[5] & 0x1F) == 0) {
            return true;
        }
        const unsigned sets = avcC.data[5] & 0x1F;
        std::size_t at = 6;
        for (unsigned i = 0; i < sets; ++i) {
            const std::uint32_t length = be16(avcC, at);
            at += 2;
            if (length < 4 || length > avcC.size - at || (avcC.data[at] & 0x1F) != 7) {
                return true;
            }
            std::vector<std::uint8_t> unescaped;
            unescaped.reserve(length);
            int zeros = 0;
            for (std::size_t k = at + 1; k < at + length; ++k) {
                const std::uint8_t b = avcC.data[k];
                if (zeros >= 2 && b == 3) {
                    zeros = 0;
                    continue;
                }
                unescaped.push_back(b);
                zeros = b == 0 ? zeros + 1 : 0;
            }
            at += length;
            AvcBitReader bits(std::move(unescaped));
            if (sequenceRequiresOriginal(bits)) {
                return true;
            }
        }
        return false;
    } catch (...) {
        return true;
    }
}

bool DescriptionRequiresOriginal(ByteSpan stsd) noexcept
{
    try {
        if (stsd.size < 8) {
            return true;
        }
        bool usableConfig = false;
        for (const MovieBox& entry : ListBoxes(subspan(stsd, 8))) {
            if (entry.payload.size < 78 || (entry.type != FourCc("avc1") && entry.type != FourCc("avc3"))) {
                return true;
            }
            for (const MovieBox& child : ListBoxes(subspan(entry.payload, 78))) {
                if (child.type == FourCc("avcC")) {
                    if (AvcConfigRequiresOriginal(child.payload)) {
                        return true;
                    }
                    usableConfig = true;
                } else if (child.type == FourCc("colr")) {
                    if (colourRequiresOriginal(child.payload)) {
                        return true;
                    }
                } else if (child.type == FourCc("clli") || child.type == FourCc("mdcv") ||
                           child.type == FourCc("dvcC") || child.type == FourCc("dvvC")) {
                    return true;
                }
            }
        }
        return !usableConfig;
    } catch (...) {
        return true;
    }
}

bool ReadMovieLayout(const MovieByteSource& source, MovieLayout& layout, std::string& error)
{
    try {
        std::uint64_t fileSize = 0;
        if (!source.size(fileSize, error)) {
            return false;
        }
        std::vector<std::uint8_t> payload;
        if (!loadMoviePayload(source, fileSize, payload)) {
            return true;
        }
        const ByteSpan moov{payload.data(), payload.size()};
        const Header movie = readHeader(FindBox(moov, FourCc("mvhd")), "Unsupported movie header version");
        layout.duration = unsignedToEditorTime(movie.duration, movie.timescale);
        for (const MovieBox& box : ListBoxes(moov)) {
            if (box.type == FourCc("trak")) {
                readTrack(box.payload, movie.timescale, fileSize, layout);
            }
        }
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
}

bool ReadMovieLayout(int fd, MovieLayout& layout, std::string& error)
{
    if (fd < 0) {
        return true;
    }
    return ReadMovieLayout(DescriptorByteSource(fd), layout, error);
}

} // namespace vesk::video_editor
