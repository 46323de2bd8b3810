// The MP4 structure reader on movies built box by box here, and on files
// written by ffmpeg.
#include "desktop/video_editor/movie_layout.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>

namespace vesk::video_editor {
namespace {

using Bytes = std::vector<std::uint8_t>;

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

Bytes u16(std::uint32_t v)
{
    return {std::uint8_t(v >> 8), std::uint8_t(v)};
}

Bytes u32(std::uint32_t v)
{
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

Bytes u64(std::uint64_t v)
{
    Bytes out = u32(std::uint32_t(v >> 32));
    append(out, u32(std::uint32_t(v)));
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) {
        append(out, part);
    }
    return out;
}

// Boxes with 32-bit sizes, or with size 1 and a 64-bit size when wide.
bool g_wideBoxes = false;

Bytes box(const char (&type)[5], const Bytes& payload)
{
    Bytes out;
    if (g_wideBoxes) {
        out = cat({u32(1), u32(FourCc(type)), u64(payload.size() + 16)});
    } else {
        out = cat({u32(std::uint32_t(payload.size() + 8)), u32(FourCc(type))});
    }
    append(out, payload);
    return out;
}

// Version 0 movie and media headers.
Bytes header(std::uint32_t timescale, std::uint32_t duration)
{
    return cat({u32(0), u32(0), u32(0), u32(timescale), u32(duration)});
}

// A sequence parameter set written bit by bit, with emulation prevention.
struct Sps {
    std::uint32_t profile = 100;
    std::uint32_t chroma = 1;
    std::uint32_t lumaDepth = 0;
    std::uint32_t chromaDepth = 0;
    bool scaling = false;
    bool vui = true;
    std::uint32_t primaries = 1;
    std::uint32_t transfer = 1;
};

class BitWriter {
public:
    void put(std::uint32_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (m_bits % 8 == 0) {
                m_bytes.push_back(0);
            }
            m_bytes.back() |= std::uint8_t(((value >> i) & 1u) << (7 - m_bits % 8));
            ++m_bits;
        }
    }
    void ue(std::uint32_t value)
    {
        const std::uint32_t x = value + 1;
        int length = 0;
        while ((x >> length) != 0) {
            ++length;
        }
        put(0, length - 1);
        put(x, length);
    }
    Bytes escaped()
    {
        put(1, 1);
        Bytes out;
        int zeros = 0;
        for (std::uint8_t b : m_bytes) {
            if (zeros >= 2 && b <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            out.push_back(b);
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return out;
    }

private:
    Bytes m_bytes;
    int m_bits = 0;
};

Bytes spsNal(const Sps& sps)
{
    BitWriter w;
    w.put(sps.profile, 8);
    w.put(0, 8);
    w.put(40, 8);
    w.ue(0);
    if (sps.profile == 100) {
        w.ue(sps.chroma);
        w.ue(sps.lumaDepth);
        w.ue(sps.chromaDepth);
        w.put(0, 1);
        w.put(sps.scaling ? 1 : 0, 1);
    }
    w.ue(0);
    w.ue(0);
    w.ue(0);
    w.ue(1);
    w.put(0, 1);
    w.ue(19);
    w.ue(10);
    w.put(1, 1);
    w.put(1, 1);
    w.put(0, 1);
    w.put(sps.vui ? 1 : 0, 1);
    if (sps.vui) {
        w.put(1, 1);
        w.put(255, 8);
        w.put(0x00010001, 32);
        w.put(0, 1);
        w.put(1, 1);
        w.put(5, 3);
        w.put(0, 1);
        w.put(1, 1);
        w.put(sps.primaries, 8);
        w.put(sps.transfer, 8);
        w.put(1, 8);
    }
    Bytes nal{0x67};
    append(nal, w.escaped());
    return nal;
}

Bytes avcC(const Sps& sps)
{
    const Bytes nal = spsNal(sps);
    return cat({{1, std::uint8_t(sps.profile), 0, 40, 0xFF, 0xE1}, u16(std::uint32_t(nal.size())), nal,
                {1}, u16(4), {0x68, 0xEB, 0xE3, 0xCB}});
}

Bytes stsd(const char (&type)[5], const Bytes& children)
{
    return cat({u32(0), u32(1), box(type, cat({Bytes(78, 0), children}))});
}

struct TrackSpec {
    std::uint32_t handler = FourCc("vide");
    std::uint32_t timescale = 1000;
    std::uint32_t duration = 2000;
    Bytes stsd = ::vesk::video_editor::stsd("avc1", box("avcC", avcC({})));
    Bytes elst;
    Bytes ctts;
    bool samples = true;
    std::uint32_t firstSize = 16;
    std::uint32_t firstOffset = 0;
};

Bytes trak(const TrackSpec& spec)
{
    const std::uint32_t handler = spec.handler;
    Bytes stbl = box("stsd", spec.stsd);
    if (spec.samples) {
        append(stbl, box("stts", cat({u32(0), u32(1), u32(1), u32(spec.timescale)})));
        append(stbl, box("stsz", cat({u32(0), u32(spec.firstSize), u32(1)})));
        append(stbl, box("stsc", cat({u32(0), u32(1), u32(1), u32(1), u32(1)})));
        append(stbl, box("stco", cat({u32(0), u32(1), u32(spec.firstOffset)})));
    }
    if (!spec.ctts.empty()) {
        append(stbl, box("ctts", spec.ctts));
    }
    Bytes mdia = cat({box("mdhd", header(spec.timescale, spec.duration)),
                      box("hdlr", cat({u32(0), u32(0), u32(handler), Bytes(12, 0), {0}})),
                      box("minf", box("stbl", stbl))});
    Bytes payload;
    if (!spec.elst.empty()) {
        payload = box("edts", box("elst", spec.elst));
    }
    append(payload, box("mdia", mdia));
    return box("trak", payload);
}

Bytes movie(const std::vector<TrackSpec>& tracks, std::uint32_t timescale = 1000, std::uint32_t duration = 2000)
{
    Bytes moov = box("mvhd", cat({header(timescale, duration), Bytes(80, 0)}));
    for (const TrackSpec& track : tracks) {
        append(moov, trak(track));
    }
    return cat({box("ftyp", cat({u32(FourCc("isom")), u32(0x200)})), box("moov", moov), box("mdat", Bytes(64, 7))});
}

// Version 0 edit entries: (segment duration, media time, rate).
Bytes edits(std::initializer_list<std::tuple<std::uint32_t, std::int32_t, std::uint32_t>> entries)
{
    Bytes out = cat({u32(0), u32(std::uint32_t(entries.size()))});
    for (const auto& [segment, media, rate] : entries) {
        append(out, cat({u32(segment), u32(std::uint32_t(media)), u32(rate)}));
    }
    return out;
}

struct Result {
    bool ok = false;
    std::string error;
    MovieLayout layout;
};

Result read(const Bytes& file)
{
    Result result;
    result.ok = ReadMovieLayout(MemoryByteSource({file.data(), file.size()}), result.layout, result.error);
    return result;
}

void expectFailure(const Bytes& file, const char* text)
{
    const Result result = read(file);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, text);
}

// Runs ffmpeg to write dir/name; empty when it fails.
QString ffmpegFile(const QTemporaryDir& dir, const QString& name, const QStringList& arguments)
{
    QProcess ffmpeg;
    QStringList all{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")};
    all << arguments << dir.filePath(name);
    ffmpeg.start(QStringLiteral("ffmpeg"), all);
    if (!ffmpeg.waitForStarted() || !ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        return {};
    }
    return dir.filePath(name);
}

QStringList testVideo(const QString& codec, const QStringList& extra = {})
{
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc2=size=320x240:rate=30:duration=1"), QStringLiteral("-c:v"), codec};
    return arguments << extra;
}

Result readFile(const QString& path)
{
    Result result;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path.toStdString();
    result.ok = ReadMovieLayout(fd, result.layout, result.error);
    ::close(fd);
    return result;
}

TEST(MovieLayout, ReadsTheTracksOfABuiltMovie)
{
    TrackSpec sound;
    sound.handler = FourCc("soun");
    sound.timescale = 48000;
    sound.duration = 96000;
    sound.stsd = stsd("mp4a", {});
    sound.firstOffset = 20;
    sound.firstSize = 40;
    TrackSpec subtitles;
    subtitles.handler = FourCc("sbtl");
    const Result result = read(movie({TrackSpec{}, subtitles, sound}));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.layout.duration, 20'000'000);
    ASSERT_EQ(result.layout.tracks.size(), 2u);
    const MovieTrack& video = result.layout.tracks[0];
    EXPECT_EQ(video.handler, FourCc("vide"));
    EXPECT_TRUE(video.has_samples);
    EXPECT_FALSE(video.original_required);
    EXPECT_EQ(video.first_sample_size, 16u);
    EXPECT_EQ(video.end, 20'000'000);
    const MovieTrack& audio = result.layout.tracks[1];
    EXPECT_EQ(audio.handler, FourCc("soun"));
    EXPECT_FALSE(audio.original_required) << "a sound track never needs the original";
    EXPECT_EQ(audio.first_sample_offset, 20u);
    EXPECT_EQ(audio.first_sample_size, 40u);
}

TEST(MovieLayout, SixtyFourBitSizesAtEveryLevelAndSizeZeroAtTheTop)
{
    g_wideBoxes = true;
    Bytes file = movie({TrackSpec{}});
    g_wideBoxes = false;
    Result result = read(file);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.layout.tracks.size(), 1u);
    EXPECT_TRUE(result.layout.tracks[0].has_samples);
    EXPECT_FALSE(result.layout.tracks[0].original_required);

    // The movie box last, with size 0: it runs to the end of the file.
    Bytes moov = box("mvhd", header(600, 1200));
    append(moov, trak(TrackSpec{}));
    file = cat({box("ftyp", u32(FourCc("isom"))), u32(0), u32(FourCc("moov")), moov});
    result = read(file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.layout.duration, 20'000'000);
    EXPECT_EQ(result.layout.tracks.size(), 1u);
}

TEST(MovieLayout, FilesWithoutMovieStructure)
{
    const Bytes riff = cat({{'R', 'I', 'F', 'F'}, u32(0x10000000), {'A', 'V', 'I', ' '}});
    Result result = read(riff);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.layout.tracks.empty());
    result = read({});
    EXPECT_TRUE(result.ok);

    expectFailure(cat({box("ftyp", u32(FourCc("isom"))), u32(4), u32(FourCc("free"))}), "Invalid movie container");
    expectFailure(box("ftyp", u32(FourCc("isom"))), "Movie metadata is missing");
    expectFailure(cat({box("ftyp", u32(FourCc("isom"))), box("moov", {})}), "Movie metadata is missing");
    expectFailure(cat({u32(100), u32(FourCc("moov")), Bytes(20, 0)}), "Invalid movie container");

    MovieLayout layout;
    std::string error;
    EXPECT_TRUE(ReadMovieLayout(-1, layout, error)) << "a file that cannot be opened is no movie";
}

TEST(MovieLayout, MovieBoxSizeLimit)
{
    for (const std::size_t extra : {std::size_t(0), std::size_t(1)}) {
        const Bytes mvhd = box("mvhd", header(1000, 1000));
        const std::size_t payload = 67'108'864 + extra;
        Bytes file = cat({box("ftyp", u32(FourCc("isom"))), u32(std::uint32_t(payload + 8)), u32(FourCc("moov")), mvhd,
                          u32(std::uint32_t(payload - mvhd.size())), u32(FourCc("free"))});
        file.resize(file.size() + payload - mvhd.size() - 8);
        const Result result = read(file);
        if (extra == 0) {
            EXPECT_TRUE(result.ok) << result.error;
        } else {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.error, "Movie metadata is too large");
        }
    }
}

TEST(MovieLayout, BoxCountLimit)
{
    for (const std::size_t count : {std::size_t(100'000), std::size_t(100'001)}) {
        Bytes siblings;
        for (std::size_t i = 0; i < count; ++i) {
            append(siblings, box("free", {}));
        }
        if (count == 100'000) {
            EXPECT_EQ(ListBoxes({siblings.data(), siblings.size()}).size(), count);
        } else {
            EXPECT_THROW(ListBoxes({siblings.data(), siblings.size()}), std::runtime_error);
        }
        // In the movie box: the header plus count − 1 siblings.
        Bytes moov = box("mvhd", header(1000, 1000));
        moov.insert(moov.end(), siblings.begin() + 8, siblings.end());
        const Result result = read(cat({box("ftyp", {}), box("moov", moov)}));
        EXPECT_EQ(result.ok, count == 100'000) << result.error;
        if (count != 100'000) {
            EXPECT_EQ(result.error, "Too many movie boxes");
        }
    }
}

TEST(MovieLayout, TrackCountLimit)
{
    TrackSpec metadata;
    metadata.handler = FourCc("meta");
    TrackSpec sound;
    sound.handler = FourCc("soun");
    std::vector<TrackSpec> tracks{metadata};
    for (int i = 0; i < 64; ++i) {
        tracks.push_back(i % 2 == 0 ? TrackSpec{} : sound);
        tracks.push_back(metadata);
    }
    const Result result = read(movie(tracks));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.layout.tracks.size(), 64u);
    tracks.push_back(sound);
    expectFailure(movie(tracks), "Too many movie tracks");
}

struct EditCase {
    const char* name;
    Bytes elst;
    const char* error;
    std::int64_t editStart;
    std::int64_t mediaTime;
    std::int64_t end;
};

class MovieEdits : public testing::TestWithParam<EditCase> {};

TEST_P(MovieEdits, PlaceTheTrack)
{
    TrackSpec track;
    track.elst = GetParam().elst;
    const Result result = read(movie({track}));
    if (GetParam().error != nullptr) {
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, GetParam().error);
        return;
    }
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.layout.tracks.size(), 1u);
    EXPECT_EQ(result.layout.tracks[0].edit_start, GetParam().editStart);
    EXPECT_EQ(result.layout.tracks[0].edit_media_time, GetParam().mediaTime);
    EXPECT_EQ(result.layout.tracks[0].end, GetParam().end);
}

Bytes manyEdits(int count)
{
    Bytes out = cat({u32(0), u32(std::uint32_t(count))});
    for (int i = 0; i < count; ++i) {
        append(out, cat({u32(10), u32(0xFFFFFFFF), u32(0x10000)}));
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MovieEdits,
    testing::Values(
        // Movie timescale 1000, track timescale 1000.
        EditCase{"EmptyThenNormal", edits({{500, -1, 0x10000}, {1500, 100, 0x10000}}), nullptr, 5'000'000,
                 1'000'000, 20'000'000},
        EditCase{"EmptyOnly", edits({{500, -1, 0x10000}}), nullptr, 0, 0, 20'000'000},
        EditCase{"Version1", cat({u32(0x01000000), u32(1), u64(700), u64(250), u32(0x10000)}), nullptr, 0, 2'500'000,
                 7'000'000},
        EditCase{"SixtyFourEntries", manyEdits(64), nullptr, 0, 0, 20'000'000},
        EditCase{"TwoNormal", edits({{500, 0, 0x10000}, {500, 500, 0x10000}}),
                 "Nonlinear movie edit list is unsupported", 0, 0, 0},
        EditCase{"EmptyAfterNormal", edits({{500, 0, 0x10000}, {500, -1, 0x10000}}),
                 "Nonlinear movie edit list is unsupported", 0, 0, 0},
        EditCase{"NegativeMediaTime", edits({{500, -2, 0x10000}}), "Nonlinear movie edit list is unsupported", 0, 0,
                 0},
        EditCase{"RateTwo", edits({{500, 0, 0x20000}}), "Unsupported movie edit rate", 0, 0, 0},
        EditCase{"SixtyFiveEntries", manyEdits(65), "Unsupported edit list", 0, 0, 0},
        EditCase{"Version2", cat({u32(0x02000000), u32(0)}), "Unsupported edit list", 0, 0, 0},
        EditCase{"CutEntry", cat({u32(0), u32(2), u32(500), u32(0), u32(0x10000), u32(5)}),
                 "Truncated movie metadata", 0, 0, 0},
        EditCase{"ShortHeader", Bytes{0, 0, 0}, "Truncated movie metadata", 0, 0, 0},
        EditCase{"PastTheLimit", edits({{604'801'000u, -1, 0x10000}, {10, 0, 0x10000}}),
                 "Movie timeline exceeds the editor limit", 0, 0, 0}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(MovieLayout, EditListWithoutSamplesCannotBeMapped)
{
    TrackSpec track;
    track.samples = false;
    Result result = read(movie({track}));
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.layout.tracks.size(), 1u);
    EXPECT_FALSE(result.layout.tracks[0].has_samples);
    track.elst = edits({{500, 0, 0x10000}});
    expectFailure(movie({track}), "Fragmented edit list cannot be mapped safely");
}

TEST(MovieLayout, CompositionOffsets)
{
    struct Case {
        Bytes ctts;
        const char* error;
        std::int64_t offset;
    };
    const Case cases[] = {
        {cat({u32(0), u32(1), u32(1), u32(2000)}), nullptr, 20'000'000},
        {cat({u32(0x01000000), u32(1), u32(1), u32(std::uint32_t(-500))}), nullptr, -5'000'000},
        {cat({u32(0), u32(0)}), nullptr, 0},
        {cat({u32(0x02000000), u32(1), u32(1), u32(1)}), "Invalid composition time table", 0},
        {cat({u32(0), u32(1), u32(0), u32(1)}), "Invalid composition time table", 0},
        {Bytes{0, 0, 0, 0, 0}, "Truncated movie metadata", 0},
        {cat({u32(0), u32(1), u32(1)}), "Truncated movie metadata", 0},
    };
    for (const Case& c : cases) {
        TrackSpec track;
        track.ctts = c.ctts;
        const Result result = read(movie({track}));
        if (c.error != nullptr) {
            EXPECT_EQ(result.error, c.error);
            continue;
        }
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.layout.tracks[0].composition_offset, c.offset);
    }
}

TEST(MovieLayout, SampleTableFailures)
{
    const auto withTable = [](const Bytes& stbl) {
        Bytes mdia = cat({box("mdhd", header(1000, 1000)), box("hdlr", cat({u32(0), u32(0), u32(FourCc("soun"))})),
                          box("minf", box("stbl", cat({box("stts", cat({u32(0), u32(1), u32(1), u32(1)})), stbl})))});
        Bytes moov = cat({box("mvhd", header(1000, 1000)), box("trak", box("mdia", mdia))});
        return cat({box("ftyp", {}), box("moov", moov), Bytes(4096, 0)});
    };
    const Bytes stsz = box("stsz", cat({u32(0), u32(100), u32(1)}));
    const Bytes stsc = box("stsc", cat({u32(0), u32(1), u32(1), u32(1), u32(1)}));
    struct Case {
        Bytes stbl;
        const char* error;
    };
    const Case cases[] = {
        {cat({stsz, stsc}), "Truncated movie metadata"},
        {cat({box("stsz", cat({u32(0), u32(100), u32(0)})), stsc, box("stco", cat({u32(0), u32(1), u32(0)}))}),
         "Invalid movie sample table"},
        {cat({stsz, box("stsc", cat({u32(0), u32(1), u32(2), u32(1)})), box("stco", cat({u32(0), u32(1), u32(0)}))}),
         "Invalid movie sample table"},
        {cat({stsz, box("stsc", cat({u32(0), u32(1), u32(1), u32(0)})), box("stco", cat({u32(0), u32(1), u32(0)}))}),
         "Invalid movie sample table"},
        {cat({stsz, stsc, box("stco", cat({u32(0), u32(0)}))}), "Invalid movie sample table"},
        {cat({stsz, stsc, box("co64", cat({u32(0), u32(1), u64(0x100000000ull)}))}), "Invalid first movie sample"},
        {cat({box("stsz", cat({u32(0), u32(16'777'217), u32(1)})), stsc, box("stco", cat({u32(0), u32(1), u32(0)}))}),
         "Invalid first movie sample"},
        {cat({box("stsz", cat({u32(0), u32(0), u32(1)})), stsc, box("stco", cat({u32(0), u32(1), u32(0)}))}),
         "Truncated movie metadata"},
        {cat({box("stsz", cat({u32(0), u32(0), u32(1), u32(0)})), stsc, box("stco", cat({u32(0), u32(1), u32(0)}))}),
         "Invalid first movie sample"},
        {cat({stsz, stsc, box("stco", cat({u32(0), u32(1), u32(0xFFFFFF00)}))}), "Invalid first movie sample"},
    };
    for (const Case& c : cases) {
        expectFailure(withTable(c.stbl), c.error);
    }
    const Result wide = read(withTable(cat({stsz, stsc, box("co64", cat({u32(0), u32(1), u64(200)}))})));
    ASSERT_TRUE(wide.ok) << wide.error;
    EXPECT_EQ(wide.layout.tracks[0].first_sample_offset, 200u);
    EXPECT_EQ(wide.layout.tracks[0].first_sample_size, 100u);
}

TEST(MovieLayout, HeaderFailures)
{
    Bytes noMvhd = cat({box("ftyp", {}), box("moov", box("free", {}))});
    expectFailure(noMvhd, "Truncated movie metadata");
    expectFailure(cat({box("ftyp", {}), box("moov", box("mvhd", cat({u32(0x02000000), Bytes(40, 0)})))}),
                  "Unsupported movie header version");
    expectFailure(cat({box("ftyp", {}), box("moov", box("mvhd", header(0, 0)))}),
                  "Movie timeline exceeds the editor limit");
    TrackSpec zero;
    zero.timescale = 0;
    expectFailure(movie({zero}), "Invalid track time scale");
    // A 64-bit duration of 2^64 − 1 is far past the limit, never negative.
    expectFailure(cat({box("ftyp", {}),
                       box("moov", box("mvhd", cat({u32(0x01000000), u64(0), u64(0), u32(1000), u64(~0ull)})))}),
                  "Movie timeline exceeds the editor limit");
    // A child that claims more than its parent holds.
    expectFailure(cat({box("ftyp", {}), box("moov", cat({box("mvhd", header(1000, 1)), u32(100), u32(FourCc("trak"))}))}),
                  "Invalid movie box size");
}

TEST(EditorTime, ConvertsWithinSevenDays)
{
    EXPECT_EQ(ToEditorTime(604'800LL * 90'000, 90'000), 6'048'000'000'000LL);
    EXPECT_EQ(ToEditorTime(-604'800LL * 90'000, 90'000), -6'048'000'000'000LL);
    EXPECT_THROW(ToEditorTime(604'800LL * 90'000 + 1, 90'000), std::runtime_error);
    EXPECT_THROW(ToEditorTime(1, 0), std::runtime_error);
    // Halves round away from zero.
    EXPECT_EQ(ToEditorTime(1, 20'000'000), 1);
    EXPECT_EQ(ToEditorTime(-1, 20'000'000), -1);
    EXPECT_EQ(ToEditorTime(1, 30'000'000), 0);
    EXPECT_EQ(ToEditorTime(1001, 30000), 333'667);
    try {
        ToEditorTime(1, 0);
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "Movie timeline exceeds the editor limit");
    }
}

TEST(AvcBits, Limits)
{
    AvcBitReader bits({0xA5, 0x00, 0x00, 0x00, 0x00, 0x01});
    EXPECT_EQ(bits.ReadBits(0), 0u);
    EXPECT_EQ(bits.ReadBits(4), 0xAu);
    EXPECT_THROW(bits.ReadBits(33), std::runtime_error);
    EXPECT_EQ(bits.ReadBits(4), 0x5u);
    try {
        bits.ReadExpGolomb();
        ADD_FAILURE() << "31 zero bits were read as a code";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "Invalid AVC colour header");
    }
    AvcBitReader shortBits({0x00});
    try {
        shortBits.ReadExpGolomb();
        ADD_FAILURE();
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "Truncated AVC colour header");
    }
    AvcBitReader code({0b00111000});
    EXPECT_EQ(code.ReadExpGolomb(), 6u);
    // 30 zeros, the one bit, then 30 ones: the longest code.
    AvcBitReader longest({0x00, 0x00, 0x00, 0x03, 0xFF, 0xFF, 0xFF, 0xF8});
    EXPECT_EQ(longest.ReadExpGolomb(), 0x7FFFFFFEu);
}

struct OriginalCase {
    const char* name;
    Bytes stsd;
    bool required;
};

class OriginalRequired : public testing::TestWithParam<OriginalCase> {};

TEST_P(OriginalRequired, FollowsTheDescription)
{
    TrackSpec track;
    track.stsd = GetParam().stsd;
    const Result result = read(movie({track}));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.layout.tracks[0].original_required, GetParam().required);
    EXPECT_EQ(DescriptionRequiresOriginal({GetParam().stsd.data(), GetParam().stsd.size()}), GetParam().required);
    // A sound track with the same description never carries the mark.
    track.handler = FourCc("soun");
    EXPECT_FALSE(read(movie({track})).layout.tracks[0].original_required);
}

Bytes colr(std::uint32_t primaries, std::uint32_t transfer)
{
    return box("colr", cat({u32(FourCc("nclx")), u16(primaries), u16(transfer), u16(1), {0}}));
}

Bytes avc(const Sps& sps, const Bytes& more = {})
{
    return stsd("avc1", cat({box("avcC", avcC(sps)), more}));
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, OriginalRequired,
    testing::Values(OriginalCase{"HighBt709", avc({}, colr(1, 1)), false},
                    OriginalCase{"Main", avc({.profile = 77}), false},
                    OriginalCase{"NoVui", avc({.vui = false}), false},
                    OriginalCase{"Avc3", stsd("avc3", box("avcC", avcC({}))), false},
                    OriginalCase{"PqInVui", avc({.transfer = 16}), true},
                    OriginalCase{"HlgInVui", avc({.transfer = 18}), true},
                    OriginalCase{"Bt2020InVui", avc({.primaries = 9}), true},
                    OriginalCase{"PqInColr", avc({}, colr(1, 16)), true},
                    OriginalCase{"Bt2020InColr", avc({}, colr(9, 1)), true},
                    OriginalCase{"TenBit", avc({.lumaDepth = 2, .chromaDepth = 2}), true},
                    OriginalCase{"TenBitChroma", avc({.chromaDepth = 2}), true},
                    OriginalCase{"ScalingMatrix", avc({.scaling = true}), true},
                    OriginalCase{"ChromaFormatFive", avc({.chroma = 5}), true},
                    OriginalCase{"UnknownProfile", avc({.profile = 99}), true},
                    OriginalCase{"Mdcv", avc({}, box("mdcv", Bytes(24, 0))), true},
                    OriginalCase{"Clli", avc({}, box("clli", Bytes(4, 0))), true},
                    OriginalCase{"DolbyVision", avc({}, box("dvcC", Bytes(24, 0))), true},
                    OriginalCase{"Hevc", stsd("hvc1", box("hvcC", Bytes(23, 0))), true},
                    OriginalCase{"NoAvcC", stsd("avc1", {}), true},
                    OriginalCase{"CutAvcC", stsd("avc1", box("avcC", Bytes{1, 100, 0, 40, 0xFF, 0xE1, 0, 30, 0x67})),
                                 true},
                    OriginalCase{"ShortEntry", cat({u32(0), u32(1), box("avc1", Bytes(40, 0))}), true},
                    OriginalCase{"BrokenChildren", stsd("avc1", cat({box("avcC", avcC({})), u32(3)})), true},
                    OriginalCase{"Empty", Bytes{}, true}),
    [](const testing::TestParamInfo<OriginalCase>& info) { return std::string(info.param.name); });

TEST(AvcConfig, EndlessZerosAndLyingLengths)
{
    Bytes zeros = cat({{1, 100, 0, 40, 0xFF, 0xE1}, u16(64), {0x67, 100, 0, 40}, Bytes(61, 0)});
    EXPECT_TRUE(AvcConfigRequiresOriginal({zeros.data(), zeros.size()}));
    Bytes lying = cat({{1, 100, 0, 40, 0xFF, 0xE1}, u16(0xFFFF), {0x67, 100, 0, 40}});
    EXPECT_TRUE(AvcConfigRequiresOriginal({lying.data(), lying.size()}));
    Bytes notSps = avcC({});
    notSps[8] = 0x68;
    EXPECT_TRUE(AvcConfigRequiresOriginal({notSps.data(), notSps.size()}));
    Bytes good = avcC({});
    EXPECT_FALSE(AvcConfigRequiresOriginal({good.data(), good.size()}));
    Bytes twoSets = good;
    twoSets[5] = 0xE2;
    EXPECT_TRUE(AvcConfigRequiresOriginal({twoSets.data(), twoSets.size()})) << "the second set runs out";
}

// Every cut and every lying size of a real movie ends in one of the
// reader's texts, never in a read past the buffer.
TEST(MovieLayout, CutAndCorruptedMoviesFailCleanly)
{
    const std::set<std::string> texts{"Invalid movie container", "Movie metadata is too large",
                                      "Truncated movie metadata", "Movie metadata is missing",
                                      "Invalid movie box size", "Too many movie boxes",
                                      "Unsupported movie header version", "Too many movie tracks",
                                      "Unsupported track header version", "Invalid track time scale",
                                      "Invalid composition time table", "Unsupported edit list",
                                      "Unsupported movie edit rate", "Nonlinear movie edit list is unsupported",
                                      "Fragmented edit list cannot be mapped safely", "Invalid movie sample table",
                                      "Invalid first movie sample", "Movie timeline exceeds the editor limit"};
    TrackSpec sound;
    sound.handler = FourCc("soun");
    TrackSpec edited;
    edited.elst = edits({{500, -1, 0x10000}, {1500, 100, 0x10000}});
    edited.ctts = cat({u32(0), u32(1), u32(1), u32(2000)});
    const Bytes file = movie({edited, sound});
    for (std::size_t length = 0; length < file.size(); ++length) {
        const Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(length));
        const Result result = read(cut);
        if (!result.ok) {
            EXPECT_TRUE(texts.count(result.error)) << result.error;
        }
    }
    for (std::size_t at = 0; at + 4 <= file.size(); ++at) {
        for (const std::uint32_t value : {0u, 1u, 7u, 0xFFFFFFFFu, 0x80000000u}) {
            Bytes corrupt = file;
            const Bytes word = u32(value);
            std::copy(word.begin(), word.end(), corrupt.begin() + std::ptrdiff_t(at));
            const Result result = read(corrupt);
            if (!result.ok) {
                EXPECT_TRUE(texts.count(result.error)) << result.error << " at " << at;
            }
        }
    }
}

struct FixtureCase {
    const char* name;
    QStringList arguments;
    const char* file;
    bool required;
};

class FfmpegMovies : public testing::TestWithParam<FixtureCase> {};

TEST_P(FfmpegMovies, OriginalRequired)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = ffmpegFile(dir, QString::fromLatin1(GetParam().file), GetParam().arguments);
    ASSERT_FALSE(path.isEmpty()) << GetParam().name;
    const Result result = readFile(path);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_FALSE(result.layout.tracks.empty());
    const MovieTrack& video = result.layout.tracks[0];
    EXPECT_EQ(video.handler, FourCc("vide"));
    EXPECT_TRUE(video.has_samples);
    EXPECT_EQ(video.original_required, GetParam().required);
    EXPECT_GT(video.first_sample_size, 0u);
    for (const MovieTrack& track : result.layout.tracks) {
        if (track.handler == FourCc("soun")) {
            EXPECT_FALSE(track.original_required);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FfmpegMovies,
    testing::Values(
        FixtureCase{"HighBt709",
                    testVideo(QStringLiteral("libx264"),
                              {QStringLiteral("-profile:v"), QStringLiteral("high"), QStringLiteral("-pix_fmt"),
                               QStringLiteral("yuv420p"), QStringLiteral("-color_primaries"), QStringLiteral("bt709"),
                               QStringLiteral("-color_trc"), QStringLiteral("bt709"), QStringLiteral("-colorspace"),
                               QStringLiteral("bt709")}),
                    "high.mp4", false},
        FixtureCase{"WithSound",
                    QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=duration=1")}
                        << testVideo(QStringLiteral("libx264"), {QStringLiteral("-c:a"), QStringLiteral("aac"),
                                                                 QStringLiteral("-map"), QStringLiteral("1:v"),
                                                                 QStringLiteral("-map"), QStringLiteral("0:a")}),
                    "sound.mp4", false},
        FixtureCase{"Pq",
                    testVideo(QStringLiteral("libx264"),
                              {QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-color_trc"),
                               QStringLiteral("smpte2084"), QStringLiteral("-color_primaries"),
                               QStringLiteral("bt2020")}),
                    "pq.mp4", true},
        FixtureCase{"TenBit", testVideo(QStringLiteral("libx264"), {QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p10le")}),
                    "ten.mp4", true},
        FixtureCase{"Hevc",
                    testVideo(QStringLiteral("libx265"),
                              {QStringLiteral("-tag:v"), QStringLiteral("hvc1"), QStringLiteral("-x265-params"),
                               QStringLiteral("log-level=error")}),
                    "hevc.mp4", true},
        FixtureCase{"QuickTime", testVideo(QStringLiteral("libx264"), {QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}),
                    "movie.mov", false}),
    [](const testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.name); });

TEST(MovieLayout, OtherContainersHaveNoTracks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"clip.mkv", "clip.avi"}) {
        const QString path = ffmpegFile(dir, QString::fromLatin1(name), testVideo(QStringLiteral("mpeg4")));
        ASSERT_FALSE(path.isEmpty()) << name;
        const Result result = readFile(path);
        EXPECT_TRUE(result.ok) << name << ": " << result.error;
        EXPECT_TRUE(result.layout.tracks.empty()) << name;
        EXPECT_EQ(result.layout.duration, 0);
    }
}

} // namespace
} // namespace vesk::video_editor
