#include "desktop/video_editor/export_writer.h"

#include "core/util/files/file_safety.h"
#include "desktop/video_editor/video_frame.h"
#include "desktop/video_editor/video_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

namespace vesk::video_editor {

namespace {

constexpr AVRational kOutputTimeBase{1, 10000000};
constexpr int kOutputBufferSize = 256 * 1024;
constexpr std::size_t kSourceRowAlignment = 64;

struct OutputFile {
    int fd = -1;
    std::int64_t position = 0;
};

int writeOutput(void* opaque, std::uint8_t* buffer, int size)
{
    auto* out = static_cast<OutputFile*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(out->fd, buffer + done, std::size_t(size - done), out->position);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return put < 0 ? AVERROR(errno) : AVERROR(EIO);
        }
        out->position += put;
        done += int(put);
    }
    return size;
}

std::int64_t seekOutput(void* opaque, std::int64_t offset, int whence)
{
    auto* out = static_cast<OutputFile*>(opaque);
    return SeekOnDescriptor(out->fd, out->position, offset, whence);
}

} // namespace

struct ExportWriter::State {
    QByteArray path;
    FileDescriptor fd;
    dev_t device = 0;
    ino_t inode = 0;
    bool finished = false;
    bool created = false;
    OutputFile file;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    AVAudioFifo* fifo = nullptr;
    std::vector<float> planar;
    // swscale's vector loops read whole blocks past a row's end: packed
    // frames are copied into padded rows here before they are converted.
    std::vector<std::uint8_t> padded;
    std::int64_t audioPts = 0;
    // Each picture's duration, by presentation time (no B-frames: packets
    // leave the encoder in the order pictures enter it).
    std::deque<std::pair<std::int64_t, std::int64_t>> durations;
    std::uint64_t videoSamples = 0;

    ~State()
    {
        av_audio_fifo_free(fifo);
        av_packet_free(&packet);
        av_frame_free(&picture);
        av_frame_free(&sound);
        sws_freeContext(scaler);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format != nullptr) {
            AVIOContext* pb = format->pb;
            avformat_free_context(format);
            if (pb != nullptr) {
                av_freep(&pb->buffer);
                avio_context_free(&pb);
            }
        }
    }

    // Moves every packet the encoder has into the file.
    bool drain(AVCodecContext* encoder, AVStream* stream, bool isVideo, std::string& error)
    {
        for (;;) {
            const int got = avcodec_receive_packet(encoder, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
                return true;
            }
            if (got < 0) {
                error = FormatFailure("avcodec_receive_packet", got);
                return false;
            }
            if (isVideo) {
                while (!durations.empty() && durations.front().first < packet->pts) {
                    durations.pop_front();
                }
                if (!durations.empty() && durations.front().first == packet->pts) {
                    packet->duration = durations.front().second;
                    durations.pop_front();
                }
            }
            packet->stream_index = stream->index;
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            const int written = av_interleaved_write_frame(format, packet);
            if (written < 0) {
                error = FormatFailure("av_interleaved_write_frame", written);
                return false;
            }
        }
    }

    bool encode(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame, bool isVideo, std::string& error)
    {
        const int sent = avcodec_send_frame(encoder, frame);
        if (sent < 0 && sent != AVERROR_EOF) {
            error = FormatFailure("avcodec_send_frame", sent);
            return false;
        }
        return drain(encoder, stream, isVideo, error);
    }

    bool encodeFifo(bool all, std::string& error)
    {
        const int frameSize = audio->frame_size;
        while (av_audio_fifo_size(fifo) >= frameSize || (all && av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(av_audio_fifo_size(fifo), frameSize);
            av_frame_unref(sound);
            sound->format = audio->sample_fmt;
            sound->nb_samples = n;
            sound->sample_rate = audio->sample_rate;
            int result = av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
            if (result >= 0) {
                result = av_frame_get_buffer(sound, 0);
            }
            if (result < 0) {
                error = FormatFailure("av_frame_get_buffer", result);
                return false;
            }
            if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), n) != n) {
                error = FormatFailure("av_audio_fifo_read", AVERROR(EINVAL));
                return false;
            }
            sound->pts = audioPts;
            audioPts += n;
            if (!encode(audio, audioStream, sound, false, error)) {
                return false;
            }
        }
        return true;
    }
};

ExportWriter::ExportWriter() = default;

ExportWriter::~ExportWriter()
{
    if (m_state && !m_state->finished) {
        discard();
    }
}

namespace {

AVCodecContext* openEncoder(const char* name, AVFormatContext* format, std::string& error, const AVCodec** codec)
{
    *codec = avcodec_find_encoder_by_name(name);
    if (*codec == nullptr) {
        error = FormatFailure("avcodec_find_encoder_by_name", AVERROR_ENCODER_NOT_FOUND);
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(*codec);
    if (context == nullptr) {
        error = FormatFailure("avcodec_alloc_context3", AVERROR(ENOMEM));
        return nullptr;
    }
    if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    return context;
}

// Opens the encoder and adds its stream to the file.
AVStream* startStream(AVFormatContext* format, AVCodecContext* encoder, const AVCodec* codec, std::string& error)
{
    int result = avcodec_open2(encoder, codec, nullptr);
    if (result < 0) {
        error = FormatFailure("avcodec_open2", result);
        return nullptr;
    }
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (stream == nullptr) {
        error = FormatFailure("avformat_new_stream", AVERROR(ENOMEM));
        return nullptr;
    }
    result = avcodec_parameters_from_context(stream->codecpar, encoder);
    if (result < 0) {
        error = FormatFailure("avcodec_parameters_from_context", result);
        return nullptr;
    }
    stream->time_base = encoder->time_base;
    return stream;
}

} // namespace

bool ExportWriter::open(const QString& path, const ExportStreams& streams, std::string& error)
{
    m_state = std::make_unique<State>();
    State& s = *m_state;
    s.path = path.toLocal8Bit();
    // Our own descriptor: FFmpeg's file protocol would truncate a file that
    // appeared meanwhile, and would follow a link.
    s.fd.reset(::open(s.path.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600));
    if (!s.fd.isOpen()) {
        error = "Export requires a new local output file";
        return false;
    }
    struct stat st {};
    if (::fstat(s.fd.get(), &st) != 0) {
        error = FormatFailure("fstat", AVERROR(errno));
        return false;
    }
    s.created = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.file.fd = s.fd.get();

    int result = avformat_alloc_output_context2(&s.format, nullptr, "mp4", nullptr);
    if (result < 0 || s.format == nullptr) {
        error = FormatFailure("avformat_alloc_output_context2", result < 0 ? result : AVERROR(ENOMEM));
        return false;
    }
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kOutputBufferSize));
    s.format->pb = buffer == nullptr ? nullptr
                                     : avio_alloc_context(buffer, kOutputBufferSize, 1, &s.file, nullptr, writeOutput,
                                                          seekOutput);
    s.packet = av_packet_alloc();
    s.picture = av_frame_alloc();
    s.sound = av_frame_alloc();
    if (s.format->pb == nullptr || s.packet == nullptr || s.picture == nullptr || s.sound == nullptr) {
        if (s.format->pb == nullptr) {
            av_free(buffer);
        }
        error = FormatFailure("avio_alloc_context", AVERROR(ENOMEM));
        return false;
    }
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;

    const AVCodec* codec = nullptr;
    s.video = openEncoder("libx264", s.format, error, &codec);
    if (s.video == nullptr) {
        return false;
    }
    AVCodecContext* v = s.video;
    v->width = int(streams.width);
    v->height = int(streams.height);
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = kOutputTimeBase;
    v->framerate = AVRational{int(std::llround(streams.frameRate * 1000)), 1000};
    v->sample_aspect_ratio = AVRational{1, 1};
    v->bit_rate = streams.videoBitRate;
    v->thread_count = streams.threads;
    v->color_primaries = AVCOL_PRI_BT709;
    v->color_trc = AVCOL_TRC_BT709;
    v->colorspace = AVCOL_SPC_BT709;
    v->color_range = AVCOL_RANGE_MPEG;
    av_opt_set(v->priv_data, "preset", streams.preset.c_str(), 0);
    av_opt_set(v->priv_data, "profile", "baseline", 0);
    s.videoStream = startStream(s.format, v, codec, error);
    if (s.videoStream == nullptr) {
        return false;
    }
    s.videoStream->avg_frame_rate = v->framerate;
    s.videoStream->sample_aspect_ratio = v->sample_aspect_ratio;

    s.scaler = sws_getContext(v->width, v->height, AV_PIX_FMT_BGR0, v->width, v->height, AV_PIX_FMT_YUV420P,
                              SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (s.scaler == nullptr) {
        error = FormatFailure("sws_getContext", AVERROR(EINVAL));
        return false;
    }
    // Full-range RGB in, BT.709 limited range out, as the stream is tagged.
    sws_setColorspaceDetails(s.scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0,
                             0, 1 << 16, 1 << 16);
    s.picture->format = AV_PIX_FMT_YUV420P;
    s.picture->width = v->width;
    s.picture->height = v->height;
    result = av_frame_get_buffer(s.picture, 0);
    if (result < 0) {
        error = FormatFailure("av_frame_get_buffer", result);
        return false;
    }

    if (streams.audio) {
        s.audio = openEncoder("aac", s.format, error, &codec);
        if (s.audio == nullptr) {
            return false;
        }
        AVCodecContext* a = s.audio;
        a->sample_rate = int(streams.audioRate);
        av_channel_layout_default(&a->ch_layout, int(streams.audioChannels));
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        a->bit_rate = streams.audioBitRate;
        a->time_base = AVRational{1, int(streams.audioRate)};
        s.audioStream = startStream(s.format, a, codec, error);
        if (s.audioStream == nullptr) {
            return false;
        }
        s.fifo = av_audio_fifo_alloc(a->sample_fmt, a->ch_layout.nb_channels, a->frame_size * 4);
        if (s.fifo == nullptr) {
            error = FormatFailure("av_audio_fifo_alloc", AVERROR(ENOMEM));
            return false;
        }
    }
    result = avformat_write_header(s.format, nullptr);
    if (result < 0) {
        error = FormatFailure("avformat_write_header", result);
        return false;
    }
    return true;
}

namespace {

bool validSample(std::size_t bytes, std::int64_t duration, std::string& error)
{
    if (bytes > std::numeric_limits<std::uint32_t>::max() || duration < 1) {
        error = "Invalid encoded sample";
        return false;
    }
    return true;
}

} // namespace

bool ExportWriter::writeVideo(const VideoFrame& frame, std::int64_t time, std::int64_t duration, std::string& error)
{
    State& s = *m_state;
    if (!validSample(frame.bytes.size(), duration, error)) {
        return false;
    }
    if (frame.width != std::uint32_t(s.video->width) || frame.height != std::uint32_t(s.video->height)
        || frame.bytes.size() < std::size_t(frame.width) * frame.height * 4) {
        error = "Invalid encoded sample";
        return false;
    }
    int result = av_frame_make_writable(s.picture);
    if (result < 0) {
        error = FormatFailure("av_frame_make_writable", result);
        return false;
    }
    const std::size_t row = std::size_t(frame.width) * 4;
    const std::size_t paddedRow = (row + kSourceRowAlignment - 1) / kSourceRowAlignment * kSourceRowAlignment;
    const std::size_t rowCount = frame.height;
    // One spare row and an aligned start, for the loops that overrun the last row.
    s.padded.resize(paddedRow * (rowCount + 1) + kSourceRowAlignment);
    const auto address = reinterpret_cast<std::uintptr_t>(s.padded.data());
    std::uint8_t* const base =
        s.padded.data() + (kSourceRowAlignment - address % kSourceRowAlignment) % kSourceRowAlignment;
    for (std::size_t y = 0; y < rowCount; ++y) {
        std::memcpy(base + y * paddedRow, frame.bytes.data() + y * row, row);
    }
    const std::uint8_t* planes[4] = {base, nullptr, nullptr, nullptr};
    const int strides[4] = {int(paddedRow), 0, 0, 0};
    result = sws_scale(s.scaler, planes, strides, 0, int(frame.height), s.picture->data, s.picture->linesize);
    if (result != int(frame.height)) {
        error = FormatFailure("sws_scale", result < 0 ? result : AVERROR(EINVAL));
        return false;
    }
    s.picture->pts = time;
    s.durations.emplace_back(time, duration);
    if (!s.encode(s.video, s.videoStream, s.picture, true, error)) {
        return false;
    }
    ++s.videoSamples;
    return true;
}

bool ExportWriter::writeAudio(std::span<const std::int16_t> samples, std::int64_t /*time*/, std::int64_t duration,
                              std::string& error)
{
    State& s = *m_state;
    if (!validSample(samples.size_bytes(), duration, error)) {
        return false;
    }
    if (s.audio == nullptr) {
        error = "Invalid encoded sample";
        return false;
    }
    // pts run in samples, so frames follow one another exactly.
    const int channels = s.audio->ch_layout.nb_channels;
    const int frames = int(samples.size() / std::size_t(channels));
    s.planar.resize(samples.size());
    std::vector<void*> planes(static_cast<std::size_t>(channels), nullptr);
    for (int c = 0; c < channels; ++c) {
        float* plane = s.planar.data() + std::size_t(c) * std::size_t(frames);
        for (int i = 0; i < frames; ++i) {
            plane[i] = float(samples[std::size_t(i) * std::size_t(channels) + std::size_t(c)]) / 32768.0f;
        }
        planes[std::size_t(c)] = plane;
    }
    if (av_audio_fifo_write(s.fifo, planes.data(), frames) != frames) {
        error = FormatFailure("av_audio_fifo_write", AVERROR(ENOMEM));
        return false;
    }
    return s.encodeFifo(false, error);
}

bool ExportWriter::finish(std::string& error)
{
    State& s = *m_state;
    if (s.audio != nullptr && (!s.encodeFifo(true, error) || !s.encode(s.audio, s.audioStream, nullptr, false, error))) {
        return false;
    }
    if (!s.encode(s.video, s.videoStream, nullptr, true, error)) {
        return false;
    }
    int result = av_write_trailer(s.format);
    if (result < 0) {
        error = FormatFailure("av_write_trailer", result);
        return false;
    }
    avio_flush(s.format->pb);
    if (s.format->pb->error < 0) {
        error = FormatFailure("avio_flush", s.format->pb->error);
        return false;
    }
    if (!s.fd.close()) {
        error = FormatFailure("close", AVERROR(errno));
        return false;
    }
    s.finished = true;
    return true;
}

void ExportWriter::discard()
{
    if (!m_state || !m_state->created) {
        return;
    }
    State& s = *m_state;
    s.created = false;
    // Only the file this writer made goes, even if the name was replaced.
    struct stat st {};
    if (::lstat(s.path.constData(), &st) == 0 && st.st_dev == s.device && st.st_ino == s.inode) {
        ::unlink(s.path.constData());
    }
}

std::uint64_t ExportWriter::videoSamples() const
{
    return m_state ? m_state->videoSamples : 0;
}

} // namespace vesk::video_editor
