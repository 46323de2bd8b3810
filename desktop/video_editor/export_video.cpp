#include "desktop/video_editor/export_video.h"

#include "desktop/video_editor/audio_writer.h"
#include "desktop/video_editor/edit_options.h"
#include "desktop/video_editor/edit_transform.h"
#include "desktop/video_editor/export_writer.h"
#include "desktop/video_editor/frame_renderer.h"
#include "desktop/video_editor/pcm_track.h"
#include "desktop/video_editor/video_editor_paths.h"
#include "desktop/video_editor/video_reader.h"
#include "desktop/video_editor/work_directory.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <utility>

namespace vesk::video_editor {

namespace {

constexpr char kExportCancelled[] = "Video editing cancelled";
constexpr char kChanged[] = "Video dimensions or decoded pixel format changed during export";
constexpr double kExportUnitsPerSecond = 1e7;

std::int64_t toUnits(double milliseconds)
{
    return std::llround(milliseconds * 10000.0);
}

} // namespace

std::optional<ExportPlan> PlanExport(const EditOptions& options, std::int64_t duration, std::uint32_t rateNumerator,
                                     std::uint32_t rateDenominator, std::string& error)
{
    ExportPlan plan;
    const std::optional<int> profile = chatVideoProfile(options);
    if (!profile) {
        error = "Invalid chat video profile";
        return std::nullopt;
    }
    plan.profile = *profile;
    const double D = double(duration) / 10000.0;
    const double startMs = options.number("startMs", 0.0);
    const double endMs = options.number("endMs", D);
    if (startMs < 0 || endMs < 0 || endMs <= startMs) {
        error = "Invalid selected video range";
        return std::nullopt;
    }
    plan.start = toUnits(std::clamp(startMs, 0.0, D));
    plan.end = toUnits(std::clamp(endMs, 0.0, D));
    if (plan.end <= plan.start) {
        error = "The selected video range is empty";
        return std::nullopt;
    }
    plan.speed = std::clamp(options.number("speed", 1.0), 0.125, 4.0);
    plan.volume = std::clamp(options.number("volume", 1.0), 0.0, 1.0);
    plan.length = std::llround(double(plan.end - plan.start) / plan.speed);
    const double sourceRate = rateDenominator == 0 ? 30.0 : double(rateNumerator) / double(rateDenominator);
    plan.frameRate = options.videoNote ? 30.0 : std::clamp(sourceRate * plan.speed, 1.0, plan.profile == 1 ? 30.0 : 60.0);
    plan.constantRate = options.videoNote || plan.profile == 1 || plan.profile == 2;
    plan.spacingRate = plan.constantRate ? plan.frameRate : 60.0;
    return plan;
}

std::int64_t ExportVideoBitRate(const ExportPlan& plan, bool videoNote, std::uint32_t width, std::uint32_t height)
{
    if (videoNote) {
        return 800000;
    }
    const double pixels = double(width) * double(height) * plan.frameRate;
    switch (plan.profile) {
    case 1:
        return std::int64_t(std::clamp(pixels * 0.12, 128000.0, 1800000.0));
    case 2:
        return std::int64_t(std::clamp(pixels * 0.12, 128000.0, plan.frameRate > 35 ? 6125000.0 : 3500000.0));
    default:
        return std::int64_t(std::clamp(pixels * 0.16, 1000000.0, 16000000.0));
    }
}

std::int64_t ExportAudioBytesPerSecond(const ExportPlan& plan, bool videoNote)
{
    if (videoNote || plan.profile == 1) {
        return 12000;
    }
    return plan.profile == 2 ? 16000 : 24000;
}

namespace {

// One renderer thread per processor the job may run on (an affinity mask,
// a container's limit), not per processor the machine has.
unsigned renderThreads(const ExportTuning& tuning)
{
    if (tuning.renderThreads != 0) {
        return tuning.renderThreads;
    }
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? unsigned(std::max(1, CPU_COUNT(&cpus))) : 0;
}

// One export from the open reader to the finished file.
class ExportRun {
public:
    ExportRun(const VerifiedSource& source, const QString& outputPath, const EditOptions& options,
              const std::atomic<bool>& cancelled, const ExportTuning& tuning)
        : m_source(source), m_outputPath(outputPath), m_options(options), m_cancelled(cancelled), m_tuning(tuning),
          m_renderer(FrameRenderer::Settings{.threads = renderThreads(tuning)})
    {
    }

    bool run(JobResult& result, std::string& error);
    void discardOutput() { m_writer.discard(); }

private:
    bool emitFrameUntil(std::int64_t t, std::string& error);
    bool writeVideoFrame(std::int64_t time, std::int64_t duration, std::string& error);

    const VerifiedSource& m_source;
    const QString& m_outputPath;
    const EditOptions& m_options;
    const std::atomic<bool>& m_cancelled;
    const ExportTuning& m_tuning;

    VideoReader m_reader;
    VideoPicture m_picture;
    ExportPlan m_plan;
    EditTransform m_transform;
    FrameRenderer m_renderer;
    ExportWriter m_writer;
    PcmTrackFile m_track;
    std::optional<AudioWriter> m_audio;

    // The frame waiting to be written, and whether it has a picture (the
    // black before the first frame has none).
    DecodedVideoFrame m_pending;
    DecodedVideoFrame m_incoming;
    bool m_isPending = false;
    bool m_pendingHasPicture = false;
    std::int64_t m_lastTs = 0;
    std::int64_t m_slots = 0; // n, constant-rate frames written
    VideoFrame m_output;
};

bool ExportRun::writeVideoFrame(std::int64_t time, std::int64_t duration, std::string& error)
{
    return m_writer.writeVideo(m_output, time, duration, error);
}

bool ExportRun::emitFrameUntil(std::int64_t t, std::string& error)
{
    if (!m_isPending) {
        return true;
    }
    const std::int64_t S = m_plan.start;
    const std::int64_t from = std::max(m_lastTs, S);
    const std::int64_t to = std::min(t, m_plan.end);
    if (from >= to) {
        return true;
    }
    const std::int64_t e = std::llround(double(from - S) / m_plan.speed);
    const std::int64_t f = std::llround(double(to - S) / m_plan.speed);
    if (m_audio && !m_audio->WriteAudioUntil(f, m_cancelled, error)) {
        return false;
    }
    const double F = m_plan.frameRate;
    const auto slotTime = [F](std::int64_t n) { return std::llround(double(n) * kExportUnitsPerSecond / F); };
    // A constant-rate frame covering no slot is never shown: not rendered.
    if (m_plan.constantRate && slotTime(m_slots) >= f) {
        return true;
    }
    if (m_pendingHasPicture) {
        if (!m_renderer.RenderFrame(m_transform, m_pending.frame, m_picture, m_output, m_cancelled)) {
            error = kExportCancelled;
            return false;
        }
    } else {
        m_output.width = m_transform.width;
        m_output.height = m_transform.height;
        m_output.bytes.assign(std::size_t(m_output.width) * m_output.height * 4, 0);
    }
    if (!m_plan.constantRate) {
        return writeVideoFrame(e, f - e, error);
    }
    while (slotTime(m_slots) < f) {
        if (m_cancelled.load()) {
            error = kExportCancelled;
            return false;
        }
        const std::int64_t g = slotTime(m_slots);
        const std::int64_t h = slotTime(m_slots + 1);
        if (!writeVideoFrame(g, std::min(h, m_plan.length) - g, error)) {
            return false;
        }
        ++m_slots;
    }
    return true;
}

VerifiedSource duplicate(const VerifiedSource& source)
{
    VerifiedSource copy;
    copy.fd.reset(::fcntl(source.fd.get(), F_DUPFD_CLOEXEC, 0));
    copy.path = source.path;
    return copy;
}

bool ExportRun::run(JobResult& result, std::string& error)
{
    if (!OpenVideoReader(m_reader, duplicate(m_source), !m_options.mute, error)) {
        return false;
    }
    const bool hasAudio = m_reader.has_audio;
    if (!chatVideoProfile(m_options)) {
        error = "Invalid chat video profile";
        return false;
    }
    const int profile = *chatVideoProfile(m_options);
    if ((profile == 1 || profile == 2) && m_reader.original_required) {
        error = "hdr_original_required";
        return false;
    }
    std::optional<ExportPlan> plan = PlanExport(m_options, m_reader.duration, m_reader.frame_rate_numerator,
                                                m_reader.frame_rate_denominator, error);
    if (!plan) {
        return false;
    }
    m_plan = *plan;
    m_picture = VideoPicture{m_reader.width, m_reader.height, m_reader.rotation, m_reader.pixel_aspect_numerator,
                             m_reader.pixel_aspect_denominator, m_reader.stride};
    m_transform = BuildEditTransform(m_picture, m_options, false);
    const QString folder = parentPath(m_outputPath);
    if (hasAudio
        && !ExtractPcmTrack(m_track, m_source, folder, m_plan.start, m_plan.end, m_cancelled, error)) {
        return false;
    }

    ExportStreams streams;
    streams.width = m_transform.width;
    streams.height = m_transform.height;
    streams.frameRate = m_plan.frameRate;
    streams.videoBitRate = ExportVideoBitRate(m_plan, m_options.videoNote, streams.width, streams.height);
    streams.audio = hasAudio;
    streams.audioRate = m_reader.audio_rate;
    streams.audioChannels = m_reader.audio_channels;
    streams.audioBitRate = ExportAudioBytesPerSecond(m_plan, m_options.videoNote) * 8;
    streams.preset = m_tuning.preset;
    streams.threads = m_tuning.encoderThreads;
    if (!m_writer.open(m_outputPath, streams, error)) {
        return false;
    }
    if (hasAudio) {
        const std::int64_t total = std::llround(double(m_reader.audio_rate) * double(m_plan.length) / kExportUnitsPerSecond);
        m_audio.emplace(
            m_track,
            [this](std::span<const std::int16_t> samples, std::int64_t time, std::int64_t duration,
                   std::string& message) { return m_writer.writeAudio(samples, time, duration, message); },
            m_plan.speed, m_plan.volume, total);
        m_reader.stopAudio();
    }

    // Decoding starts at the key frame before the range: the last frame
    // before it is still found and shown at its start.
    if (m_plan.start > 0 && !m_reader.seekTo(m_plan.start, error, false)) {
        return false;
    }
    const std::int64_t S = m_plan.start;
    const std::int64_t T = m_plan.end;
    const std::int64_t videoEnd = m_reader.layout.video.end;
    const std::int64_t minimumGap = std::llround(m_plan.speed * kExportUnitsPerSecond / m_plan.spacingRate) - 100;
    for (;;) {
        if (m_cancelled.load()) {
            error = kExportCancelled;
            return false;
        }
        const VideoReader::Read read = m_reader.readVideoFrame(m_incoming, error);
        if (read == VideoReader::Read::Failed) {
            return false;
        }
        if (read == VideoReader::Read::End) {
            break;
        }
        // FFmpeg applies the picture's cropping, so a decoder's padding never
        // shows: any other size is a change of the stream.
        if (m_incoming.frame.width != m_reader.width || m_incoming.frame.height != m_reader.height) {
            error = kChanged;
            return false;
        }
        const std::int64_t ts = m_incoming.presentation_time;
        if (ts >= T || (videoEnd > 0 && ts >= videoEnd)) {
            break;
        }
        if (m_isPending) {
            if (ts < m_lastTs - 100) {
                error = "Video presentation timestamps are not monotonic";
                return false;
            }
            if (ts > S && ts - m_lastTs < minimumGap) {
                continue;
            }
        }
        if (!emitFrameUntil(ts, error)) {
            return false;
        }
        if (!m_isPending && ts > S) {
            m_isPending = true;
            m_pendingHasPicture = false;
            m_lastTs = S;
            if (!emitFrameUntil(ts, error)) {
                return false;
            }
        }
        std::swap(m_pending, m_incoming);
        m_isPending = true;
        m_pendingHasPicture = true;
        m_lastTs = ts;
    }
    if (!emitFrameUntil(T, error)) {
        return false;
    }
    if (m_audio && !m_audio->WriteAudioUntil(m_plan.length, m_cancelled, error)) {
        return false;
    }
    if (m_cancelled.load()) {
        error = kExportCancelled;
        return false;
    }
    if (m_writer.videoSamples() == 0) {
        error = "No video frames in the selected range";
        return false;
    }
    if (!m_writer.finish(error)) {
        return false;
    }
    result.width = m_transform.width;
    result.height = m_transform.height;
    result.videoSamples = m_writer.videoSamples();
    result.durationMs = m_options.videoNote ? m_slots * 1000 / 30 : m_plan.length / 10000;
    return true;
}

// The output must be a new file of its own: absolute, not there yet (so
// never the source, whatever name reaches it).
bool validOutput(const VerifiedSource& source, const QString& outputPath)
{
    if (!isLocalAbsolutePath(outputPath)) {
        return false;
    }
    struct stat st {};
    const QByteArray local = outputPath.toLocal8Bit();
    if (::lstat(local.constData(), &st) == 0) {
        return false;
    }
    if (errno != ENOENT) {
        return false;
    }
    struct stat sourceStat {};
    return ::fstat(source.fd.get(), &sourceStat) == 0;
}

} // namespace

JobResult ExportVideo(const VerifiedSource& source, const QString& outputPath, const EditOptions& options,
                      const std::atomic<bool>& cancelled, const ExportTuning& tuning)
{
    JobResult result;
    for (const auto& [key, value] : options.values) {
        if (!std::isfinite(value)) {
            result.errorMessage = QStringLiteral("Video edit contains a non-finite value");
            return result;
        }
    }
    if (!validOutput(source, outputPath)) {
        result.errorMessage = QStringLiteral("Export requires a new local output file");
        return result;
    }
    std::optional<ExportRun> run;
    std::string error;
    bool done = false;
    try {
        run.emplace(source, outputPath, options, cancelled, tuning);
        done = run->run(result, error);
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "Unexpected media export failure";
    }
    if (done && !cancelled.load()) {
        result.success = true;
        result.paths = QStringList{outputPath};
        return result;
    }
    if (run) {
        run->discardOutput();
    }
    result = JobResult{};
    result.errorMessage = QString::fromStdString(done ? std::string(kExportCancelled) : error);
    return result;
}

} // namespace vesk::video_editor
