#include "desktop/video_editor/recording_join.h"

#include "desktop/video_editor/edit_options.h"
#include "desktop/video_editor/edit_transform.h"
#include "desktop/video_editor/export_video.h"
#include "desktop/video_editor/export_writer.h"
#include "desktop/video_editor/frame_renderer.h"
#include "desktop/video_editor/video_editor_paths.h"
#include "desktop/video_editor/video_reader.h"
#include "desktop/video_editor/work_directory.h"

#include <QFile>
#include <QUuid>

extern "C" {
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>

namespace vesk::video_editor {

namespace {

constexpr char kJoinInvalidNote[] = "Invalid or cancelled recording segments";
constexpr char kJoinInvalid[] = "Invalid recording segments";
constexpr char kJoinUnavailable[] = "Unavailable recording segment";
constexpr char kSaveCancelled[] = "Recording save cancelled";
constexpr char kSaveFailed[] = "Recording save failed";
constexpr char kStageOpen[] = "open recording";
constexpr char kStageConfigure[] = "configure recording export";
constexpr char kStageRender[] = "render recording segments";
constexpr std::int64_t kJoinUnitsPerSecond = 10'000'000;
constexpr std::int64_t kJoinFramesPerSecond = 30;
constexpr std::int64_t kJoinAudioRate = 48000;
// Sound is read this far past a cut, since it is stored interleaved with
// the pictures around it.
constexpr std::int64_t kJoinAudioLead = kJoinUnitsPerSecond;
constexpr std::size_t kJoinRowAlignment = 64;

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// Only "not found" makes a name free.
bool isNewName(const QString& path)
{
    struct stat st {};
    return isLocalAbsolutePath(path) && ::lstat(nativePath(path).constData(), &st) != 0 && errno == ENOENT;
}

// A segment is read only as a regular file of its own, never through a
// link and never the output itself.
std::optional<VerifiedSource> openSegment(const QString& path, const QString& outputPath, std::string& error)
{
    error = kJoinUnavailable;
    if (!isLocalAbsolutePath(path) || samePath(path, outputPath)) {
        return std::nullopt;
    }
    struct stat st {};
    if (::lstat(nativePath(path).constData(), &st) != 0) {
        if (errno != ENOENT) {
            error = std::strerror(errno);
        }
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    std::optional<VerifiedSource> source = openVerifiedSource(path);
    if (source) {
        error.clear();
    }
    return source;
}

VerifiedSource sharedCopy(const VerifiedSource& source)
{
    VerifiedSource copy;
    copy.fd.reset(::fcntl(source.fd.get(), F_DUPFD_CLOEXEC, 0));
    copy.path = source.path;
    return copy;
}

std::int64_t slotTime(std::int64_t slot)
{
    return (slot * kJoinUnitsPerSecond + kJoinFramesPerSecond / 2) / kJoinFramesPerSecond;
}

std::int64_t audioFrameAt(std::int64_t time)
{
    return (time * kJoinAudioRate + kJoinUnitsPerSecond / 2) / kJoinUnitsPerSecond;
}

struct JoinSegment {
    VerifiedSource source;
    std::int64_t length = 0;
};

// Scales upright pictures into the output size with black bars, keeping
// their shape. swscale's vector loops overrun rows, so it reads and writes
// padded copies.
class PictureFit {
public:
    PictureFit() = default;
    ~PictureFit() { sws_freeContext(m_scaler); }
    PictureFit(const PictureFit&) = delete;
    PictureFit& operator=(const PictureFit&) = delete;

    bool fit(const VideoFrame& picture, std::uint32_t width, std::uint32_t height, VideoFrame& out, std::string& error)
    {
        out.width = width;
        out.height = height;
        if (picture.width == width && picture.height == height) {
            out.bytes = picture.bytes;
            return true;
        }
        const double scale = std::min(double(width) / picture.width, double(height) / picture.height);
        const auto side = [](double size, std::uint32_t limit) {
            const auto even = std::uint32_t(2 * std::lround(size / 2));
            return std::clamp<std::uint32_t>(even, 2, limit);
        };
        const std::uint32_t fw = side(picture.width * scale, width);
        const std::uint32_t fh = side(picture.height * scale, height);
        m_scaler = sws_getCachedContext(m_scaler, int(picture.width), int(picture.height), AV_PIX_FMT_BGRA, int(fw),
                                        int(fh), AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (m_scaler == nullptr) {
            error = FormatFailure("sws_getCachedContext", -EINVAL);
            return false;
        }
        const std::size_t inRow = std::size_t(picture.width) * 4;
        const std::size_t inStride = padded(inRow);
        std::uint8_t* in = aligned(m_in, inStride * (picture.height + 1));
        for (std::uint32_t y = 0; y < picture.height; ++y) {
            std::memcpy(in + y * inStride, picture.bytes.data() + y * inRow, inRow);
        }
        const std::size_t outRow = std::size_t(fw) * 4;
        const std::size_t outStride = padded(outRow);
        std::uint8_t* scaled = aligned(m_out, outStride * (fh + 1));
        const std::uint8_t* inPlanes[4] = {in, nullptr, nullptr, nullptr};
        const int inStrides[4] = {int(inStride), 0, 0, 0};
        std::uint8_t* outPlanes[4] = {scaled, nullptr, nullptr, nullptr};
        const int outStrides[4] = {int(outStride), 0, 0, 0};
        const int rows = sws_scale(m_scaler, inPlanes, inStrides, 0, int(picture.height), outPlanes, outStrides);
        if (rows != int(fh)) {
            error = FormatFailure("sws_scale", rows < 0 ? rows : -EINVAL);
            return false;
        }
        out.bytes.resize(std::size_t(width) * height * 4);
        for (std::size_t i = 0; i < out.bytes.size(); i += 4) {
            out.bytes[i] = out.bytes[i + 1] = out.bytes[i + 2] = 0;
            out.bytes[i + 3] = 255;
        }
        const std::uint32_t left = (width - fw) / 2;
        const std::uint32_t top = (height - fh) / 2;
        for (std::uint32_t y = 0; y < fh; ++y) {
            std::memcpy(out.bytes.data() + ((std::size_t(top) + y) * width + left) * 4, scaled + y * outStride, outRow);
        }
        return true;
    }

private:
    static std::size_t padded(std::size_t row) { return (row + kJoinRowAlignment - 1) / kJoinRowAlignment * kJoinRowAlignment; }
    static std::uint8_t* aligned(std::vector<std::uint8_t>& buffer, std::size_t size)
    {
        buffer.resize(size + kJoinRowAlignment);
        const auto address = reinterpret_cast<std::uintptr_t>(buffer.data());
        return buffer.data() + (kJoinRowAlignment - address % kJoinRowAlignment) % kJoinRowAlignment;
    }

    SwsContext* m_scaler = nullptr;
    std::vector<std::uint8_t> m_in;
    std::vector<std::uint8_t> m_out;
};

// One join from the checked segments to the finished file.
class JoinRun {
public:
    explicit JoinRun(const std::atomic<bool>& cancelled) : m_cancelled(cancelled) {}

    // The segments' upright sizes and lengths; false with the stage's text.
    bool open(const QStringList& paths, const QString& outputPath, bool videoNote,
              const std::vector<std::int64_t>& durationsMs, std::string& error);
    bool render(const QString& outputPath, bool videoNote, JobResult& result, std::string& error);
    void discard() { m_writer.discard(); }
    [[nodiscard]] bool outputCreated() const { return m_created; }

private:
    bool renderSegment(JoinSegment& segment, std::string& error);
    bool emitUntil(std::int64_t end, std::string& error);
    // Sound is written as it is decoded: each chunk at its place in the
    // output, silence over gaps, nothing before what is already written or
    // past limit (frames of the output).
    bool writeSound(const DecodedAudio& chunk, std::int64_t segmentStart, std::int64_t limit, std::string& error);
    bool writeSilenceUntil(std::int64_t frame, std::string& error);
    bool writeFrames(const std::int16_t* samples, std::int64_t frames, std::string& error);

    const std::atomic<bool>& m_cancelled;
    std::vector<JoinSegment> m_segments;
    std::uint32_t m_firstWidth = 0;
    std::uint32_t m_firstHeight = 0;
    bool m_audio = false;
    bool m_created = false;
    RecordingProfile m_profile;
    ExportWriter m_writer;
    FrameRenderer m_renderer{FrameRenderer::Settings{.threads = 2}};
    PictureFit m_fit;
    VideoFrame m_upright;
    VideoFrame m_pending;
    bool m_hasPending = false;
    std::int64_t m_offset = 0; // where the current segment starts
    std::int64_t m_slots = 0;  // frames written
    std::int64_t m_audioFrames = 0; // sound frames written
};

bool JoinRun::open(const QStringList& paths, const QString& outputPath, bool videoNote,
                   const std::vector<std::int64_t>& durationsMs, std::string& error)
{
    const bool trim = videoNote && durationsMs.size() == std::size_t(paths.size());
    for (const QString& path : paths) {
        if (m_cancelled.load()) {
            error = kSaveCancelled;
            return false;
        }
        std::optional<VerifiedSource> source = openSegment(path, outputPath, error);
        if (!source) {
            return false;
        }
        VideoReader reader;
        if (!OpenVideoReader(reader, sharedCopy(*source), true, error)) {
            error = std::string(kStageOpen) + ": " + error;
            return false;
        }
        JoinSegment segment;
        segment.length = reader.duration;
        if (trim) {
            const std::int64_t expected = durationsMs[m_segments.size()] * 10000;
            segment.length = std::min(segment.length, std::max<std::int64_t>(expected, 0));
        }
        if (m_segments.empty()) {
            const VideoPicture picture{reader.width, reader.height, reader.rotation, reader.pixel_aspect_numerator,
                                       reader.pixel_aspect_denominator, reader.stride};
            const EditTransform upright = BuildEditTransform(picture, EditOptions{}, false);
            m_firstWidth = upright.width;
            m_firstHeight = upright.height;
        }
        m_audio = m_audio || reader.has_audio;
        segment.source = std::move(*source);
        m_segments.push_back(std::move(segment));
    }
    return true;
}

bool JoinRun::emitUntil(std::int64_t end, std::string& error)
{
    while (slotTime(m_slots) < end) {
        if (m_cancelled.load()) {
            error = kSaveFailed;
            return false;
        }
        const std::int64_t time = slotTime(m_slots);
        if (!m_writer.writeVideo(m_pending, time, slotTime(m_slots + 1) - time, error)) {
            error = std::string(kStageRender) + ": " + error;
            return false;
        }
        ++m_slots;
    }
    return true;
}

bool JoinRun::writeFrames(const std::int16_t* samples, std::int64_t frames, std::string& error)
{
    // AAC-sized pieces keep the encoder's queue short.
    constexpr std::int64_t kPiece = 1024;
    for (std::int64_t at = 0; at < frames; at += kPiece) {
        const std::int64_t n = std::min(kPiece, frames - at);
        const std::int64_t time = (m_audioFrames + at) * kJoinUnitsPerSecond / kJoinAudioRate;
        const std::int64_t duration = std::max<std::int64_t>(n * kJoinUnitsPerSecond / kJoinAudioRate, 1);
        if (!m_writer.writeAudio(std::span<const std::int16_t>(samples + at * 2, std::size_t(n) * 2), time, duration,
                                 error)) {
            error = std::string(kStageRender) + ": " + error;
            return false;
        }
    }
    m_audioFrames += frames;
    return true;
}

bool JoinRun::writeSilenceUntil(std::int64_t frame, std::string& error)
{
    static const std::vector<std::int16_t> silence(4800 * 2, 0);
    while (m_audioFrames < frame) {
        if (!writeFrames(silence.data(), std::min<std::int64_t>(4800, frame - m_audioFrames), error)) {
            return false;
        }
    }
    return true;
}

bool JoinRun::writeSound(const DecodedAudio& chunk, std::int64_t segmentStart, std::int64_t limit, std::string& error)
{
    const std::int64_t first = segmentStart + audioFrameAt(chunk.presentation_time);
    const auto count = std::int64_t(chunk.samples.size() / 2);
    const std::int64_t from = std::max(first, m_audioFrames);
    const std::int64_t to = std::min(first + count, limit);
    if (from >= to) {
        return true;
    }
    return writeSilenceUntil(from, error) && writeFrames(chunk.samples.data() + (from - first) * 2, to - from, error);
}

bool JoinRun::renderSegment(JoinSegment& segment, std::string& error)
{
    VideoReader reader;
    if (!OpenVideoReader(reader, sharedCopy(segment.source), m_audio, error)) {
        error = std::string(kStageRender) + ": " + error;
        return false;
    }
    const VideoPicture picture{reader.width, reader.height, reader.rotation, reader.pixel_aspect_numerator,
                               reader.pixel_aspect_denominator, reader.stride};
    const EditTransform upright = BuildEditTransform(picture, EditOptions{}, false);
    const std::int64_t end = m_offset + segment.length;
    const std::int64_t firstAudio = audioFrameAt(m_offset);
    const std::int64_t lastAudio = audioFrameAt(end);
    DecodedVideoFrame decoded;
    bool sawFrame = false;
    for (;;) {
        if (m_cancelled.load()) {
            error = kSaveFailed;
            return false;
        }
        const VideoReader::Read read = reader.readVideoFrame(decoded, error);
        if (read == VideoReader::Read::Failed) {
            error = std::string(kStageRender) + ": " + error;
            return false;
        }
        if (m_audio) {
            for (const DecodedAudio& chunk : reader.takeAudio()) {
                if (!writeSound(chunk, firstAudio, lastAudio, error)) {
                    return false;
                }
            }
        }
        if (read == VideoReader::Read::End) {
            break;
        }
        const std::int64_t shown = std::max<std::int64_t>(decoded.presentation_time, 0);
        if (shown >= segment.length) {
            if (!m_audio || shown >= segment.length + kJoinAudioLead) {
                break;
            }
            continue;
        }
        if (decoded.frame.width != picture.width || decoded.frame.height != picture.height) {
            error = std::string(kStageRender) + ": Video dimensions or decoded pixel format changed during export";
            return false;
        }
        // The frame before this one is shown until it starts; a segment's
        // first frame stands from the segment's start.
        if (sawFrame && !emitUntil(m_offset + shown, error)) {
            return false;
        }
        if (!m_renderer.RenderFrame(upright, decoded.frame, picture, m_upright, m_cancelled)) {
            error = kSaveFailed;
            return false;
        }
        if (!m_fit.fit(m_upright, m_profile.width, m_profile.height, m_pending, error)) {
            error = std::string(kStageRender) + ": " + error;
            return false;
        }
        sawFrame = true;
        m_hasPending = true;
    }
    if (!m_hasPending) {
        m_pending.width = m_profile.width;
        m_pending.height = m_profile.height;
        m_pending.bytes.assign(std::size_t(m_pending.width) * m_pending.height * 4, 0);
        m_hasPending = true;
    }
    if (!emitUntil(end, error)) {
        return false;
    }
    if (m_audio && !writeSilenceUntil(lastAudio, error)) {
        return false;
    }
    m_offset = end;
    return true;
}

bool JoinRun::render(const QString& outputPath, bool videoNote, JobResult& result, std::string& error)
{
    m_profile = recordingProfile(m_firstWidth, m_firstHeight, videoNote);
    ExportStreams streams;
    streams.width = m_profile.width;
    streams.height = m_profile.height;
    streams.frameRate = double(kJoinFramesPerSecond);
    streams.videoBitRate = m_profile.videoBitRate;
    streams.audio = m_audio;
    streams.audioRate = std::uint32_t(kJoinAudioRate);
    streams.audioChannels = 2;
    streams.audioBitRate = m_profile.audioBitRate;
    if (!m_writer.open(outputPath, streams, error)) {
        error = std::string(kStageConfigure) + ": " + error;
        return false;
    }
    m_created = true;
    for (JoinSegment& segment : m_segments) {
        if (m_cancelled.load()) {
            error = kSaveFailed;
            return false;
        }
        if (!renderSegment(segment, error)) {
            return false;
        }
    }
    if (m_slots == 0) {
        error = kSaveFailed;
        return false;
    }
    if (!m_writer.finish(error)) {
        error = std::string(kStageRender) + ": " + error;
        return false;
    }
    result.width = m_profile.width;
    result.height = m_profile.height;
    result.durationMs = m_offset / 10000;
    return true;
}

bool validSegmentCount(const QStringList& segments)
{
    return segments.size() >= 2 && segments.size() <= 64;
}

} // namespace

RecordingProfile recordingProfile(std::uint32_t firstWidth, std::uint32_t firstHeight, bool videoNote)
{
    RecordingProfile profile;
    if (videoNote) {
        profile.width = 360;
        profile.height = 360;
        profile.videoBitRate = 800'000;
        profile.audioBitRate = 96'000;
        return profile;
    }
    profile.width = firstWidth;
    profile.height = firstHeight;
    return profile;
}

JobResult ComposeSegments(const QStringList& segments, const QString& outputPath, const std::atomic<bool>& cancelled,
                          bool videoNote, const std::vector<std::int64_t>& durationsMs)
{
    JobResult result;
    if (!validSegmentCount(segments) || !isNewName(outputPath)) {
        result.errorMessage = QString::fromLatin1(kJoinInvalid);
        return result;
    }
    std::optional<JoinRun> run;
    std::string error;
    bool done = false;
    try {
        run.emplace(cancelled);
        done = run->open(segments, outputPath, videoNote, durationsMs, error)
               && run->render(outputPath, videoNote, result, error);
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = kSaveFailed;
    }
    if (done && !cancelled.load()) {
        result.success = true;
        result.paths = QStringList{outputPath};
        return result;
    }
    if (run) {
        run->discard();
    }
    result = JobResult{};
    result.errorMessage = QString::fromStdString(done || error.empty() ? std::string(kSaveFailed) : error);
    return result;
}

JobResult SaveRecording(const QStringList& segments, const QString& outputPath, const std::atomic<bool>& cancelled,
                        bool videoNote)
{
    if (!videoNote) {
        return ComposeSegments(segments, outputPath, cancelled, false, {});
    }
    JobResult result;
    if (!validSegmentCount(segments) || !isNewName(outputPath) || cancelled.load()) {
        result.errorMessage = QString::fromLatin1(kJoinInvalidNote);
        return result;
    }
    const QUuid id = QUuid::createUuid();
    if (id.isNull()) {
        result.errorMessage = QStringLiteral("Cannot prepare recording");
        return result;
    }
    // Braced and upper case, as the system writes a GUID.
    const QString staging = parentPath(outputPath) + QStringLiteral("/note-segments-")
                            + id.toString(QUuid::WithBraces).toUpper();
    if (::mkdir(nativePath(staging).constData(), 0700) != 0) {
        result.errorMessage = QStringLiteral("Cannot prepare recording segments");
        return result;
    }
    QStringList exported;
    std::vector<std::int64_t> durations;
    bool failed = false;
    try {
        EditOptions note;
        note.videoNote = true;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            std::string error;
            std::optional<VerifiedSource> source = openSegment(segments[i], outputPath, error);
            if (!source) {
                result.errorMessage = QString::fromStdString(error);
                failed = true;
                break;
            }
            const QString file = staging + QLatin1Char('/') + QString::number(i) + QStringLiteral(".mp4");
            exported.append(file);
            const JobResult part = ExportVideo(*source, file, note, cancelled);
            if (!part.success) {
                result = part;
                result.paths.clear();
                failed = true;
                break;
            }
            durations.push_back(part.durationMs);
        }
        if (!failed) {
            result = ComposeSegments(exported, outputPath, cancelled, true, durations);
        }
    } catch (const std::exception& failure) {
        result = JobResult{};
        result.errorMessage = QString::fromUtf8(failure.what());
    }
    for (const QString& file : std::as_const(exported)) {
        ::unlink(nativePath(file).constData());
    }
    ::rmdir(nativePath(staging).constData());
    return result;
}

} // namespace vesk::video_editor
