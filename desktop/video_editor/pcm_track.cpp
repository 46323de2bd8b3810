#include "desktop/video_editor/pcm_track.h"

#include "desktop/video_editor/video_reader.h"
#include "desktop/video_editor/work_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace vesk::video_editor {

namespace {

constexpr char kPcmCancelled[] = "Video editing cancelled";
constexpr char kCannotWrite[] = "Cannot write temporary audio";
constexpr std::int64_t kPcmUnitsPerSecond = 10'000'000;

// round(units × rate ÷ 10^7), half away from zero, without overflow for the
// editor's 7-day limit.
std::int64_t framesOf(std::int64_t units, std::uint32_t rate)
{
    return std::llround(static_cast<long double>(units) * rate / kPcmUnitsPerSecond);
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        data += put;
        size -= std::size_t(put);
    }
    return true;
}

} // namespace

bool CreatePcmTrackFile(PcmTrackFile& track, const QString& folder, std::string& error)
{
    const QByteArray local = folder.toLocal8Bit();
    int fd = ::open(local.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        QByteArray pattern = local + "/output.mp4.pcm.XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0 && ::unlink(pattern.constData()) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        error = "Cannot create private temporary audio";
        return false;
    }
    track.handle.reset(fd);
    return true;
}

bool WritePcmFrames(PcmTrackFile& track, std::span<const std::int16_t> samples, std::string& error)
{
    // The file is little-endian s16, as the host is.
    if (!writeAll(track.handle.get(), reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size_bytes())) {
        error = kCannotWrite;
        return false;
    }
    return true;
}

bool WriteSilenceFrames(PcmTrackFile& track, std::int64_t frames, const std::atomic<bool>& cancelled,
                        std::string& error)
{
    static const std::uint8_t zeros[16384] = {};
    const std::int64_t chunk = 8192 / std::int64_t(track.channels);
    while (frames > 0) {
        if (cancelled.load()) {
            error = kPcmCancelled;
            return false;
        }
        const std::int64_t n = std::min(frames, chunk);
        if (!writeAll(track.handle.get(), zeros, std::size_t(n) * track.channels * 2)) {
            error = kCannotWrite;
            return false;
        }
        frames -= n;
    }
    return true;
}

bool ReadPcmFrames(const PcmTrackFile& track, std::int64_t first, std::int64_t count, std::vector<float>& out,
                   std::string& error)
{
    const std::size_t channels = track.channels;
    out.assign(std::size_t(std::max<std::int64_t>(count, 0)) * channels, 0.0f);
    const std::int64_t from = std::max<std::int64_t>(first, 0);
    const std::int64_t to = std::min(first + count, track.totalFrames);
    if (from >= to) {
        return true;
    }
    const std::size_t bytes = std::size_t(to - from) * channels * 2;
    std::vector<std::int16_t> raw(std::size_t(to - from) * channels);
    if (::lseek(track.handle.get(), off_t(from) * off_t(channels) * 2, SEEK_SET) < 0) {
        error = "Cannot seek temporary audio";
        return false;
    }
    std::size_t got = 0;
    auto* into = reinterpret_cast<std::uint8_t*>(raw.data());
    while (got < bytes) {
        const ssize_t n = ::read(track.handle.get(), into + got, bytes - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = "Cannot read temporary audio";
            return false;
        }
        got += std::size_t(n);
    }
    float* place = out.data() + std::size_t(from - first) * channels;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        place[i] = float(raw[i]);
    }
    return true;
}

bool PlaceDecodedAudio(PcmTrackFile& track, PcmExtraction& at, std::int64_t v, std::span<const std::uint8_t> bytes,
                       const std::atomic<bool>& cancelled, std::string& error)
{
    const std::size_t frameBytes = std::size_t(track.channels) * 2;
    if (bytes.size() % frameBytes != 0) {
        error = "Decoded audio frame is truncated";
        return false;
    }
    const auto length = std::int64_t(bytes.size() / frameBytes);
    const std::int64_t first = std::max({v, at.written, at.lead});
    const std::int64_t last = std::min({v + length, track.totalFrames, at.stop});
    if (first >= last) {
        return true;
    }
    if (at.written < first && !WriteSilenceFrames(track, first - at.written, cancelled, error)) {
        return false;
    }
    const std::uint8_t* from = bytes.data() + std::size_t(first - v) * frameBytes;
    if (!writeAll(track.handle.get(), from, std::size_t(last - first) * frameBytes)) {
        error = kCannotWrite;
        return false;
    }
    at.written = last;
    return true;
}

bool ExtractPcmTrack(PcmTrackFile& track, const VerifiedSource& source, const QString& folder, std::int64_t S,
                     std::int64_t T, const std::atomic<bool>& cancelled, std::string& error)
{
    VerifiedSource copy;
    copy.fd.reset(::fcntl(source.fd.get(), F_DUPFD_CLOEXEC, 0));
    copy.path = source.path;
    VideoReader reader;
    if (!OpenVideoReader(reader, std::move(copy), true, error)) {
        return false;
    }
    if (!reader.has_audio) {
        error = "Audio track disappeared";
        return false;
    }
    track.sampleRate = reader.audio_rate;
    track.channels = reader.audio_channels;
    track.totalFrames = framesOf(T - S, track.sampleRate);
    if (track.totalFrames < 1 || track.totalFrames > std::int64_t(track.sampleRate) * 86400) {
        error = "Selected audio exceeds the editor limit";
        return false;
    }
    if (!CreatePcmTrackFile(track, folder, error)) {
        return false;
    }
    reader.stopVideo();
    PcmExtraction at;
    at.lead = std::max<std::int64_t>(0, framesOf(reader.layout.audio.edit_start - S, track.sampleRate));
    at.stop = reader.layout.audio.end < 1
                  ? track.totalFrames
                  : std::min(framesOf(reader.layout.audio.end - S, track.sampleRate), track.totalFrames);
    // Decoding starts at the packet before the range, not at the file start.
    if (S > 0 && !reader.seekAudioTo(S, error)) {
        return false;
    }
    DecodedAudio audio;
    while (at.written < track.totalFrames) {
        if (cancelled.load()) {
            error = kPcmCancelled;
            return false;
        }
        const VideoReader::Read read = reader.readAudio(audio, error);
        if (read == VideoReader::Read::End) {
            break;
        }
        if (read == VideoReader::Read::Failed) {
            return false;
        }
        const std::int64_t v = framesOf(audio.presentation_time - S, track.sampleRate);
        if (v >= track.totalFrames) {
            break;
        }
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(audio.samples.data()),
                                                  audio.samples.size() * sizeof(std::int16_t));
        if (!PlaceDecodedAudio(track, at, v, bytes, cancelled, error)) {
            return false;
        }
        if (at.written >= at.stop) {
            break;
        }
    }
    return WriteSilenceFrames(track, track.totalFrames - at.written, cancelled, error);
}

} // namespace vesk::video_editor
