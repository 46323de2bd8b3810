// Decoding: streams from other encoders match opusdec, and every stream rule
// is enforced with its status and no output left behind.
#include "tests/vesk_voice_codec/support/ogg_test_pages.h"
#include "tests/vesk_voice_codec/support/voice_test_files.h"
#include "tests/vesk_voice_codec/support/voice_test_tools.h"
#include "vesk_voice_codec/src/codec_error.h"
#include "vesk_voice_codec/src/vesk_voice_codec.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vesk::voice {
namespace {

using test::Bytes;
using test::OpusStreamParts;
using test::TestOggPage;

constexpr int kSampleTolerance = 2;

class DecodeFixture : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString path(const char* name) const { return path(QString::fromLatin1(name)); }

    // One second of noise and tone encoded by our library.
    Bytes ourStream(uint32_t rate = 48000, uint16_t channels = 1, double seconds = 1.0)
    {
        const auto frames = static_cast<uint64_t>(seconds * rate);
        std::vector<int16_t> samples = test::sineSamples(rate, channels, frames, 350, 0.4);
        const std::vector<int16_t> noise = test::noiseSamples(channels, frames, 7, 0.1);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<int16_t>(samples[i] + noise[i]);
        }
        const QString wav = path("source.wav");
        const QString ogg = path("source.ogg");
        QFile::remove(wav);
        QFile::remove(ogg);
        test::writeBytes(wav, test::pcmWav(rate, channels, samples));
        if (test::encodeFile(wav, ogg) != status::kOk) {
            ADD_FAILURE() << "encode failed";
        }
        return test::readBytes(ogg);
    }

    // Decodes bytes; the output exists exactly on success.
    int32_t decodeBytes(const Bytes& stream, std::optional<test::WavContent>* decoded = nullptr)
    {
        const QString input = path("in.ogg");
        const QString output = path("out.wav");
        QFile::remove(input);
        QFile::remove(output);
        test::writeBytes(input, stream);
        const int32_t result = test::decodeFile(input, output);
        EXPECT_EQ(test::fileExists(output), result == status::kOk) << "status " << result;
        if (decoded != nullptr && result == status::kOk) {
            *decoded = test::parseWav(test::readBytes(output));
        }
        return result;
    }

    QTemporaryDir m_dir;
};

// ---- Files of other encoders, compared with opusdec ----

struct PeerCase {
    const char* name;
    QStringList (*command)(const QString& wav, const QString& out);
    const char* program;
    uint32_t rate;
    uint16_t channels;
};

QStringList opusencArgs(const QString& wav, const QString& out)
{
    return {QStringLiteral("--quiet"), QStringLiteral("--bitrate"), QStringLiteral("32"), wav, out};
}

QStringList opusencSpeechArgs(const QString& wav, const QString& out)
{
    return {QStringLiteral("--quiet"), QStringLiteral("--bitrate"), QStringLiteral("24"), QStringLiteral("--speech"),
            QStringLiteral("--framesize"), QStringLiteral("60"), wav, out};
}

QStringList ffmpegLibopusArgs(const QString& wav, const QString& out)
{
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), wav, QStringLiteral("-c:a"),
            QStringLiteral("libopus"), QStringLiteral("-b:a"), QStringLiteral("32k"), out};
}

QStringList ffmpegNativeArgs(const QString& wav, const QString& out)
{
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), wav, QStringLiteral("-c:a"),
            QStringLiteral("opus"), QStringLiteral("-strict"), QStringLiteral("-2"), QStringLiteral("-ac"),
            QStringLiteral("2"), out};
}

class DecodePeerTest : public DecodeFixture, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(DecodePeerTest, MatchesOpusdecInLengthAndSamples)
{
    const PeerCase& c = GetParam();
    if (!test::toolInstalled(QString::fromLatin1(c.program)) || !test::toolInstalled(QStringLiteral("opusdec"))) {
        GTEST_SKIP() << "peer missing";
    }
    const uint64_t frames = c.rate * 23 / 10;
    std::vector<int16_t> samples = test::sineSamples(c.rate, c.channels, frames, 220, 0.3);
    const std::vector<int16_t> noise = test::noiseSamples(c.channels, frames, 99, 0.2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(samples[i] + noise[i]);
    }
    const QString wav = path("peer-in.wav");
    const QString encoded = path("peer.opus");
    test::writeBytes(wav, test::pcmWav(c.rate, c.channels, samples));
    const test::ToolResult made = test::runTool(QString::fromLatin1(c.program), c.command(wav, encoded));
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    const QString ours = path("ours.wav");
    const QString reference = path("opusdec.wav");
    ASSERT_EQ(test::decodeFile(encoded, ours), status::kOk);
    const test::ToolResult ref = test::runTool(
        QStringLiteral("opusdec"),
        {QStringLiteral("--quiet"), QStringLiteral("--rate"), QStringLiteral("48000"), QStringLiteral("--no-dither"),
         encoded, reference});
    ASSERT_EQ(ref.exitCode, 0) << ref.err.toStdString();

    const auto a = test::parseWav(test::readBytes(ours));
    const auto b = test::parseWav(test::readBytes(reference));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->rate, 48000u);
    EXPECT_EQ(a->channels, b->channels);
    ASSERT_EQ(a->samples.size(), b->samples.size());
    int worst = 0;
    for (size_t i = 0; i < a->samples.size(); ++i) {
        worst = std::max(worst, std::abs(a->samples[i] - b->samples[i]));
    }
    EXPECT_LE(worst, kSampleTolerance);
    // The stream really carried the signal.
    EXPECT_GT(test::rms(a->samples, a->channels, 0, a->frames()), 1000.0);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, DecodePeerTest,
    ::testing::Values(PeerCase{"opusencMono48k", opusencArgs, "opusenc", 48000, 1},
                      PeerCase{"opusencStereo48k", opusencArgs, "opusenc", 48000, 2},
                      PeerCase{"opusencSpeech60msFrames16k", opusencSpeechArgs, "opusenc", 16000, 1},
                      PeerCase{"ffmpegLibopusMono", ffmpegLibopusArgs, "ffmpeg", 48000, 1},
                      PeerCase{"ffmpegLibopusStereo16k", ffmpegLibopusArgs, "ffmpeg", 16000, 2},
                      PeerCase{"ffmpegNativeOpusStereo", ffmpegNativeArgs, "ffmpeg", 48000, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Our own streams ----

TEST_F(DecodeFixture, Mono16kDecodesToGranuleMinusPreSkipFramesAt48k)
{
    const Bytes stream = ourStream(16000, 1, 0.9);
    const std::vector<TestOggPage> pages = test::parseOggPages(stream);
    const OpusStreamParts parts = test::opusPartsOf(stream);
    std::optional<test::WavContent> wav;
    ASSERT_EQ(decodeBytes(stream, &wav), status::kOk);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->rate, 48000u);
    EXPECT_EQ(wav->channels, 1);
    EXPECT_EQ(wav->frames(), pages.back().granule - parts.preSkip());

    // The header is exactly the 44 bytes of a plain PCM WAV.
    const Bytes bytes = test::readBytes(path("out.wav"));
    ASSERT_GE(bytes.size(), 44u);
    const Bytes header(bytes.begin(), bytes.begin() + 44);
    const Bytes expected = [&] {
        test::WavBuilder builder;
        builder.fmt(1, 48000);
        Bytes h = builder.chunkHeader("data", static_cast<uint32_t>(wav->frames() * 2)).bytes();
        const uint32_t riff = 36 + static_cast<uint32_t>(wav->frames() * 2);
        const Bytes size = test::le32(riff);
        std::copy(size.begin(), size.end(), h.begin() + 4);
        return h;
    }();
    EXPECT_EQ(header, expected);
    EXPECT_EQ(bytes.size(), 44 + wav->frames() * 2);
}

TEST_F(DecodeFixture, AnySerialIsAcceptedWhileItStaysTheSame)
{
    std::vector<TestOggPage> pages = test::parseOggPages(ourStream());
    for (TestOggPage& page : pages) {
        page.serial = 0xDEADBEEF;
    }
    EXPECT_EQ(decodeBytes(test::serializeOggPages(pages)), status::kOk);
}

TEST_F(DecodeFixture, PacketContinuedOverAPageBoundaryDecodes)
{
    // A packet of 255 bytes split as 255 | 0 across two pages.
    const OpusStreamParts parts = test::opusPartsOf(ourStream());
    std::vector<TestOggPage> pages = test::layOutStream(parts, 5);
    Bytes tags = parts.tags;
    tags.resize(255, 'x'); // OpusTags is only checked for its magic and length
    pages[1] = test::pageOf({tags}, 0, 0, /*openLast=*/true);
    TestOggPage rest;
    rest.type = 0x01;
    rest.granule = test::kNoGranule;
    rest.lacing = {0};
    pages.insert(pages.begin() + 2, rest);
    test::renumber(pages);
    std::optional<test::WavContent> wav;
    EXPECT_EQ(decodeBytes(test::serializeOggPages(pages), &wav), status::kOk);

    // The same pages without the continuation flag are refused.
    pages[2].type = 0;
    EXPECT_EQ(decodeBytes(test::serializeOggPages(pages)), status::kMalformed);
}

TEST_F(DecodeFixture, AudioPacketContinuedOverPagesDecodesLikeTheOriginal)
{
    // Reference: the stream as laid out with one packet per page.
    const OpusStreamParts parts = test::opusPartsOf(ourStream());
    std::optional<test::WavContent> reference;
    ASSERT_EQ(decodeBytes(test::serializeOggPages(test::layOutStream(parts, 1)), &reference), status::kOk);

    // Now split every audio packet into a first page of whole 255-byte
    // segments (if any) and a continued rest.
    std::vector<TestOggPage> pages;
    pages.push_back(test::pageOf({parts.head}, 0x02, 0));
    pages.push_back(test::pageOf({parts.tags}, 0, 0));
    uint64_t granule = 0;
    for (size_t i = 0; i < parts.audio.size(); ++i) {
        const Bytes& packet = parts.audio[i];
        granule += parts.samples[i];
        const bool last = i + 1 == parts.audio.size();
        const size_t head = packet.size() >= 255 ? 255 : 0;
        if (head > 0) {
            TestOggPage first = test::pageOf({Bytes(packet.begin(), packet.begin() + head)}, 0, test::kNoGranule, true);
            pages.push_back(first);
            TestOggPage second = test::pageOf({Bytes(packet.begin() + head, packet.end())}, last ? 0x05 : 0x01, granule);
            pages.push_back(second);
        } else {
            pages.push_back(test::pageOf({packet}, last ? 0x04 : 0, granule));
        }
    }
    test::renumber(pages);
    std::optional<test::WavContent> split;
    ASSERT_EQ(decodeBytes(test::serializeOggPages(pages), &split), status::kOk);
    ASSERT_TRUE(reference && split);
    EXPECT_EQ(split->samples, reference->samples);
}

TEST_F(DecodeFixture, EndGranuleEqualToTheDecodedTotalKeepsEverySample)
{
    const OpusStreamParts parts = test::opusPartsOf(ourStream());
    std::optional<test::WavContent> wav;
    ASSERT_EQ(decodeBytes(test::serializeOggPages(test::layOutStream(parts, 5, parts.totalSamples())), &wav),
              status::kOk);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->frames(), parts.totalSamples() - parts.preSkip());
}

TEST_F(DecodeFixture, EndGranuleTrimsOnlyTheLastPacket)
{
    const OpusStreamParts parts = test::opusPartsOf(ourStream());
    const uint64_t total = parts.totalSamples();
    const uint64_t lastPacket = parts.samples.back();
    std::optional<test::WavContent> wav;
    // Cutting into the last packet only: fine, and exactly that long.
    ASSERT_EQ(decodeBytes(test::serializeOggPages(test::layOutStream(parts, 5, total - lastPacket)), &wav),
              status::kOk);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->frames(), total - lastPacket - parts.preSkip());
    // One sample further would cut into the packet before it.
    EXPECT_EQ(decodeBytes(test::serializeOggPages(test::layOutStream(parts, 5, total - lastPacket - 1))),
              status::kMalformed);
    // Beyond what was decoded.
    EXPECT_EQ(decodeBytes(test::serializeOggPages(test::layOutStream(parts, 5, total + 1))), status::kMalformed);
    // No granule at all on the end-of-stream page.
    EXPECT_EQ(decodeBytes(test::serializeOggPages(test::layOutStream(parts, 5, test::kNoGranule))),
              status::kMalformed);
}

TEST_F(DecodeFixture, OutputGainIsApplied)
{
    const OpusStreamParts parts = test::opusPartsOf(ourStream());
    std::optional<test::WavContent> plain;
    ASSERT_EQ(decodeBytes(test::serializeOggPages(test::layOutStream(parts)), &plain), status::kOk);
    OpusStreamParts quieter = parts;
    quieter.head[16] = 0x00; // -256 in Q7.8: -1 dB
    quieter.head[17] = 0xFF;
    std::optional<test::WavContent> gained;
    ASSERT_EQ(decodeBytes(test::serializeOggPages(test::layOutStream(quieter)), &gained), status::kOk);
    ASSERT_TRUE(plain && gained);
    const double ratio = test::rms(gained->samples, 1, 0, gained->frames()) / test::rms(plain->samples, 1, 0, plain->frames());
    EXPECT_NEAR(ratio, std::pow(10.0, -1.0 / 20.0), 0.005);
}

TEST_F(DecodeFixture, ExistingOutputIsLeftByteForByte)
{
    const QString input = path("in.ogg");
    test::writeBytes(input, ourStream());
    const QString output = path("existing.wav");
    const Bytes before{'k', 'e', 'e', 'p'};
    test::writeBytes(output, before);
    EXPECT_EQ(test::decodeFile(input, output), status::kOutputNotCreated);
    EXPECT_EQ(test::readBytes(output), before);
}

TEST_F(DecodeFixture, PathErrors)
{
    const QString input = path("in.ogg");
    test::writeBytes(input, ourStream());
    EXPECT_EQ(test::decodeFile(path("missing.ogg"), path("a.wav")), status::kFileIo);
    EXPECT_EQ(vesk_voice_decode(nullptr, path("a.wav").toUtf8().constData()), status::kFileIo);
    EXPECT_EQ(vesk_voice_decode(input.toUtf8().constData(), nullptr), status::kFileIo);
    EXPECT_EQ(vesk_voice_decode(input.toUtf8().constData(), ""), status::kFileIo);
    EXPECT_FALSE(test::fileExists(path("a.wav")));
    // Input and output naming the same file: the exclusive create refuses it.
    const Bytes original = test::readBytes(input);
    EXPECT_EQ(test::decodeFile(input, input), status::kOutputNotCreated);
    EXPECT_EQ(test::readBytes(input), original);
}

// ---- Broken streams: one rule at a time ----

struct BrokenCase {
    const char* name;
    std::function<Bytes(const Bytes& good)> make;
    int32_t status;
};

std::vector<TestOggPage> pagesOf(const Bytes& good)
{
    return test::parseOggPages(good);
}

Bytes withPages(const Bytes& good, const std::function<void(std::vector<TestOggPage>&)>& change, bool fixCrc = true)
{
    std::vector<TestOggPage> pages = pagesOf(good);
    change(pages);
    return test::serializeOggPages(pages, fixCrc);
}

Bytes withParts(const Bytes& good, const std::function<void(OpusStreamParts&)>& change)
{
    OpusStreamParts parts = test::opusPartsOf(good);
    change(parts);
    return test::serializeOggPages(test::layOutStream(parts));
}

Bytes headerOf(const Bytes& good, size_t pageIndex, size_t offset)
{
    size_t at = 0;
    const std::vector<TestOggPage> pages = pagesOf(good);
    for (size_t i = 0; i < pageIndex; ++i) {
        at += 27 + pages[i].lacing.size() + pages[i].body.size();
    }
    return Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(at + offset));
}

class DecodeBrokenTest : public DecodeFixture, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(DecodeBrokenTest, IsRefusedWithItsStatusAndNoOutput)
{
    EXPECT_EQ(decodeBytes(GetParam().make(ourStream())), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DecodeBrokenTest,
    ::testing::Values(
        BrokenCase{"empty", [](const Bytes&) { return Bytes{}; }, status::kMalformed},
        BrokenCase{"truncatedInFirstHeader", [](const Bytes& g) { return headerOf(g, 0, 20); }, status::kMalformed},
        BrokenCase{"truncatedInLacing", [](const Bytes& g) { return headerOf(g, 2, 28); }, status::kMalformed},
        BrokenCase{"truncatedInBody", [](const Bytes& g) { return headerOf(g, 3, 40); }, status::kMalformed},
        BrokenCase{"truncatedLastByte", [](const Bytes& g) { return Bytes(g.begin(), g.end() - 1); }, status::kMalformed},
        BrokenCase{"endsWithoutEndOfStreamPage", [](const Bytes& g) { return headerOf(g, 5, 0); }, status::kMalformed},
        BrokenCase{"flippedBodyByte",
                   [](const Bytes& g) {
                       Bytes b = g;
                       b[headerOf(g, 3, 0).size() + 40] ^= 0x10;
                       return b;
                   },
                   status::kMalformed},
        BrokenCase{"flippedGranuleByte",
                   [](const Bytes& g) {
                       Bytes b = g;
                       b[headerOf(g, 2, 0).size() + 7] ^= 0x01;
                       return b;
                   },
                   status::kMalformed},
        BrokenCase{"trailingByte",
                   [](const Bytes& g) {
                       Bytes b = g;
                       b.push_back(0);
                       return b;
                   },
                   status::kMalformed},
        BrokenCase{"chainedSecondStream",
                   [](const Bytes& g) {
                       Bytes b = g;
                       b.insert(b.end(), g.begin(), g.end());
                       return b;
                   },
                   status::kMalformed},
        BrokenCase{"emptyAudioPacket",
                   [](const Bytes& g) { return withParts(g, [](OpusStreamParts& p) { p.audio[3].clear(); p.samples[3] = 0; }); },
                   status::kMalformed},
        BrokenCase{"undecodablePacket",
                   [](const Bytes& g) {
                       // Code 3 (arbitrary frame count) announcing zero frames.
                       return withParts(g, [](OpusStreamParts& p) { p.audio[3] = Bytes{0x03, 0x00}; });
                   },
                   status::kMalformed},
        BrokenCase{"badCapturePattern", [](const Bytes& g) { return withPages(g, [](auto& p) { p[2].capture[3] = 'T'; }); },
                   status::kMalformed},
        BrokenCase{"version1", [](const Bytes& g) { return withPages(g, [](auto& p) { p[2].version = 1; }); },
                   status::kMalformed},
        BrokenCase{"unknownHeaderTypeBit", [](const Bytes& g) { return withPages(g, [](auto& p) { p[2].type = 0x08; }); },
                   status::kMalformed},
        BrokenCase{"sequenceGap", [](const Bytes& g) { return withPages(g, [](auto& p) { p[3].sequence = 4; }); },
                   status::kMalformed},
        BrokenCase{"firstSequenceNotZero",
                   [](const Bytes& g) { return withPages(g, [](auto& p) { for (auto& page : p) ++page.sequence; }); },
                   status::kMalformed},
        BrokenCase{"serialChange", [](const Bytes& g) { return withPages(g, [](auto& p) { p[3].serial ^= 1; }); },
                   status::kMalformed},
        BrokenCase{"firstPageWithoutBeginning", [](const Bytes& g) { return withPages(g, [](auto& p) { p[0].type = 0; }); },
                   status::kMalformed},
        BrokenCase{"firstPageContinued", [](const Bytes& g) { return withPages(g, [](auto& p) { p[0].type = 0x03; }); },
                   status::kMalformed},
        BrokenCase{"secondBeginning", [](const Bytes& g) { return withPages(g, [](auto& p) { p[1].type = 0x02; }); },
                   status::kMalformed},
        BrokenCase{"continuedWithoutPendingPacket",
                   [](const Bytes& g) { return withPages(g, [](auto& p) { p[2].type = 0x01; }); }, status::kMalformed},
        BrokenCase{"checksumWrongKeptAsStored",
                   [](const Bytes& g) {
                       return withPages(g, [](auto& p) { p[2].crc ^= 0x80000000u; }, /*fixCrc=*/false);
                   },
                   status::kMalformed},
        BrokenCase{"identificationHeader20Bytes",
                   [](const Bytes& g) { return withParts(g, [](OpusStreamParts& p) { p.head.push_back(0); }); },
                   status::kMalformed},
        BrokenCase{"identificationVersion2",
                   [](const Bytes& g) { return withParts(g, [](OpusStreamParts& p) { p.head[8] = 2; }); }, status::kMalformed},
        BrokenCase{"threeChannels",
                   [](const Bytes& g) { return withParts(g, [](OpusStreamParts& p) { p.head[9] = 3; }); }, status::kMalformed},
        BrokenCase{"zeroChannels",
                   [](const Bytes& g) { return withParts(g, [](OpusStreamParts& p) { p.head[9] = 0; }); }, status::kMalformed},
        BrokenCase{"mappingFamily1",
                   [](const Bytes& g) { return withParts(g, [](OpusStreamParts& p) { p.head[18] = 1; }); }, status::kMalformed},
        BrokenCase{"notOpusHead",
                   [](const Bytes& g) { return withParts(g, [](OpusStreamParts& p) { p.head[4] = 'X'; }); }, status::kMalformed},
        BrokenCase{"commentHeaderTooShort",
                   [](const Bytes& g) { return withParts(g, [](OpusStreamParts& p) { p.tags.resize(15); }); },
                   status::kMalformed},
        BrokenCase{"commentHeaderShortestAccepted",
                   [](const Bytes& g) { return withParts(g, [](OpusStreamParts& p) { p.tags.resize(16); }); }, status::kOk},
        BrokenCase{"commentHeaderWrongMagic",
                   [](const Bytes& g) { return withParts(g, [](OpusStreamParts& p) { p.tags[0] = 'o'; }); },
                   status::kMalformed},
        BrokenCase{"intermediateGranuleWrong",
                   [](const Bytes& g) { return withPages(g, [](auto& p) { p[3].granule += 1; }); }, status::kMalformed},
        BrokenCase{"intermediateGranuleAbsentIsFine",
                   [](const Bytes& g) { return withPages(g, [](auto& p) { p[3].granule = test::kNoGranule; }); },
                   status::kOk},
        BrokenCase{"endOfStreamOnTagsPage",
                   [](const Bytes& g) {
                       return withPages(g, [](auto& p) {
                           p.resize(2);
                           p[1].type = 0x04;
                       });
                   },
                   status::kMalformed},
        BrokenCase{"endOfStreamCompletingNoPacket",
                   [](const Bytes& g) {
                       return withPages(g, [](auto& p) {
                           p.back().type = 0;
                           p.back().granule = test::kNoGranule; // keep the granule rule out of it
                           TestOggPage empty;
                           empty.type = 0x04;
                           empty.granule = p.back().granule;
                           empty.serial = p.back().serial;
                           p.push_back(empty);
                           test::renumber(p);
                       });
                   },
                   status::kMalformed},
        BrokenCase{"endOfStreamLeavingPacketPending",
                   [](const Bytes& g) {
                       return withPages(g, [](auto& p) {
                           p.back().lacing.push_back(255);
                           p.back().body.insert(p.back().body.end(), 255, 0);
                       });
                   },
                   status::kMalformed},
        BrokenCase{"audioEndsAtPreSkipWritesNothing",
                   [](const Bytes& g) {
                       OpusStreamParts parts = test::opusPartsOf(g);
                       parts.audio.resize(1);
                       parts.samples.resize(1);
                       parts.head[10] = 0xC0; // pre-skip 960: the whole packet
                       parts.head[11] = 0x03;
                       return test::serializeOggPages(test::layOutStream(parts));
                   },
                   status::kMalformed},
        BrokenCase{"onePacketPastPreSkipDecodes",
                   [](const Bytes& g) {
                       OpusStreamParts parts = test::opusPartsOf(g);
                       parts.audio.resize(2);
                       parts.samples.resize(2);
                       parts.head[10] = 0xC0;
                       parts.head[11] = 0x03;
                       return test::serializeOggPages(test::layOutStream(parts));
                   },
                   status::kOk},
        BrokenCase{"endGranuleBelowPreSkip",
                   [](const Bytes& g) {
                       OpusStreamParts parts = test::opusPartsOf(g);
                       parts.audio.resize(1);
                       parts.samples.resize(1);
                       parts.head[10] = 0x00; // pre-skip 1024 > the 960 samples
                       parts.head[11] = 0x04;
                       return test::serializeOggPages(test::layOutStream(parts));
                   },
                   status::kMalformed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecodeFixture, PacketAbove64KiBIsASizeLimit)
{
    // 65 537 bytes of one packet over two pages: 257 segments of 255 + 2.
    const OpusStreamParts parts = test::opusPartsOf(ourStream());
    std::vector<TestOggPage> pages;
    pages.push_back(test::pageOf({parts.head}, 0x02, 0));
    pages.push_back(test::pageOf({parts.tags}, 0, 0));
    pages.push_back(test::pageOf({Bytes(255 * 255, 0)}, 0, test::kNoGranule, true));
    pages.push_back(test::pageOf({Bytes(2 * 255 + 2, 0)}, 0x05, 960));
    test::renumber(pages);
    EXPECT_EQ(decodeBytes(test::serializeOggPages(pages)), status::kLimit);

    // Exactly 65 536 bytes is within the bound (and then not valid Opus).
    pages[3] = test::pageOf({Bytes(2 * 255 + 1, 0)}, 0x05, 960);
    test::renumber(pages);
    EXPECT_EQ(decodeBytes(test::serializeOggPages(pages)), status::kMalformed);
}

TEST_F(DecodeFixture, InputAbove2GiBIsRefusedBeforeReading)
{
    const QString input = path("huge.ogg");
    test::writeBytes(input, ourStream());
    for (const auto& [size, expected] :
         {std::pair{qint64{2147483648}, status::kMalformed}, std::pair{qint64{2147483649}, status::kLimit}}) {
        ASSERT_TRUE(QFile::resize(input, size)); // sparse
        const QString output = path("huge.wav");
        EXPECT_EQ(test::decodeFile(input, output), expected) << size;
        EXPECT_FALSE(test::fileExists(output));
    }
}

} // namespace
} // namespace vesk::voice
