// The MP4 / QuickTime box structure of a source file, read by ourselves:
// where each video and sound track's first sample lies, how its edit list
// places it on the movie's timeline, and whether its video must stay
// untouched. Plain C++ without Qt or FFmpeg, so the fuzzer stays small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vesk::video_editor {

// Times are signed counts of 100 ns units (editor time).
struct MovieTrack {
    bool has_samples = false;
    bool original_required = false;
    std::uint32_t handler = 0;
    std::uint32_t first_sample_size = 0;
    std::uint64_t first_sample_offset = 0;
    std::int64_t composition_offset = 0;
    std::int64_t edit_media_time = 0;
    std::int64_t edit_start = 0;
    std::int64_t end = 0;
    std::int64_t timeline_offset = 0;
};

struct MovieLayout {
    MovieTrack video;
    MovieTrack audio;
    std::vector<MovieTrack> tracks;
    std::int64_t duration = 0;
};

// A four-character box type as its big-endian value.
constexpr std::uint32_t FourCc(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

struct ByteSpan {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

struct MovieBox {
    std::uint32_t type = 0;
    ByteSpan payload;
};

// Where the file's bytes come from: the job's descriptor, or memory.
class MovieByteSource {
public:
    virtual ~MovieByteSource() = default;
    // The byte count; false with a text when it cannot be taken.
    virtual bool size(std::uint64_t& size, std::string& error) const = 0;
    // Exactly length bytes at offset; false on a failure or a short read.
    virtual bool readAt(std::uint64_t offset, std::uint8_t* out, std::size_t length) const = 0;
};

// Reads with pread, so the descriptor's position is never moved.
class DescriptorByteSource final : public MovieByteSource {
public:
    explicit DescriptorByteSource(int fd) : m_fd(fd) {}
    bool size(std::uint64_t& size, std::string& error) const override;
    bool readAt(std::uint64_t offset, std::uint8_t* out, std::size_t length) const override;

private:
    int m_fd;
};

class MemoryByteSource final : public MovieByteSource {
public:
    explicit MemoryByteSource(ByteSpan bytes) : m_bytes(bytes) {}
    bool size(std::uint64_t& size, std::string& error) const override;
    bool readAt(std::uint64_t offset, std::uint8_t* out, std::size_t length) const override;

private:
    ByteSpan m_bytes;
};

// Fills layout.tracks and layout.duration from the first "moov". True also
// for a file that is no MP4 file (then with no tracks); false with the text
// in error. A descriptor below 0 counts as a file that cannot be opened.
bool ReadMovieLayout(const MovieByteSource& source, MovieLayout& layout, std::string& error);
bool ReadMovieLayout(int fd, MovieLayout& layout, std::string& error);

// The failures below throw std::runtime_error with the reader's texts.
std::vector<MovieBox> ListBoxes(ByteSpan span);
ByteSpan FindBox(ByteSpan span, std::uint32_t type);
std::uint64_t ReadBigEndian64(ByteSpan span, std::size_t offset);
std::int64_t ToEditorTime(std::int64_t value, std::uint32_t timescale);

// Whether a video sample description ("stsd" payload) or an AVC decoder
// configuration ("avcC" payload) needs the original file: HDR colour, more
// than 8 bits, a codec other than H.264, or anything unreadable. Never throw.
bool DescriptionRequiresOriginal(ByteSpan stsd) noexcept;
bool AvcConfigRequiresOriginal(ByteSpan avcC) noexcept;

// Bits of an unescaped parameter set, most significant first.
class AvcBitReader {
public:
    explicit AvcBitReader(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    std::uint32_t ReadBits(unsigned n);
    std::uint32_t ReadExpGolomb();

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

} // namespace vesk::video_editor
