#include "desktop/video_editor/video_reader.h"

#include "desktop/video_editor/video_editor_paths.h"
#include "desktop/video_editor/work_directory.h"

#include <QLoggingCategory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>

namespace vesk::video_editor {

namespace {

Q_LOGGING_CATEGORY(lcVideoDecoding, "vesk.video_editor.decoding")

constexpr AVRational kEditorTimeBase{1, 10000000};
constexpr int kAnchorReads = 1024;
constexpr std::uint32_t kMaxSample = 16u * 1024 * 1024;
constexpr std::int64_t kMaxDuration = 6'048'000'000'000LL;
constexpr int kIoBufferSize = 64 * 1024;
constexpr std::size_t kScaledRowAlignment = 64;

// FFmpeg's own messages go to our category, warnings and worse only: at
// info level it names the input, which may carry a user's path.
void logFromFfmpeg(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_WARNING) {
        return;
    }
    char line[1024];
    int prefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &prefix);
    const std::size_t length = std::strlen(line);
    qCWarning(lcVideoDecoding, "%.*s", int(length > 0 && line[length - 1] == '\n' ? length - 1 : length), line);
}

void routeFfmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logFromFfmpeg); });
}

struct IoSource {
    int fd = -1;
    std::int64_t position = 0;
};

int readPacket(void* opaque, std::uint8_t* buffer, int size)
{
    auto* io = static_cast<IoSource*>(opaque);
    for (;;) {
        const ssize_t got = ::pread(io->fd, buffer, std::size_t(size), io->position);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return AVERROR(errno);
        }
        if (got == 0) {
            return AVERROR_EOF;
        }
        io->position += got;
        return int(got);
    }
}

std::int64_t seekInput(void* opaque, std::int64_t offset, int whence)
{
    auto* io = static_cast<IoSource*>(opaque);
    return SeekOnDescriptor(io->fd, io->position, offset, whence);
}

std::int64_t toEditorTime(std::int64_t value, AVRational timeBase)
{
    return value == AV_NOPTS_VALUE ? 0 : av_rescale_q(value, timeBase, kEditorTimeBase);
}

bool validRatio(AVRational ratio)
{
    return ratio.num > 0 && ratio.den > 0;
}

// Clockwise degrees to show the picture upright, or -1 for any other angle.
int clockwiseRotation(const AVStream* stream)
{
    std::size_t size = 0;
    const std::uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix == nullptr || size < 9 * sizeof(std::int32_t)) {
        return 0;
    }
    // The display matrix turns counter-clockwise.
    const double angle = -av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    if (!std::isfinite(angle)) {
        return -1;
    }
    const double rounded = std::round(angle);
    if (std::fabs(angle - rounded) > 1e-6) {
        return -1;
    }
    const int degrees = ((int(rounded) % 360) + 360) % 360;
    return degrees % 90 == 0 ? degrees : -1;
}

} // namespace

std::int64_t SeekOnDescriptor(int fd, std::int64_t& position, std::int64_t offset, int whence)
{
    struct stat st {};
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE || whence == SEEK_END) {
        if (::fstat(fd, &st) != 0) {
            return AVERROR(errno);
        }
    }
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return st.st_size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += position;
        break;
    case SEEK_END:
        offset += st.st_size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0) {
        return AVERROR(EINVAL);
    }
    position = offset;
    return offset;
}

std::string FormatFailure(const char* call, int code)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(code));
    return std::string(call) + " (0x" + hex + ")";
}

bool AnchorTrack(const MovieLayout& layout, std::uint32_t handler, const AnchorSample& sample,
                 const MovieByteSource& file, MovieTrack& slot, std::string& error)
{
    std::uint32_t k = 0;
    for (const MovieTrack& track : layout.tracks) {
        k += track.handler == handler ? 1 : 0;
    }
    if (k == 1) {
        for (const MovieTrack& track : layout.tracks) {
            if (track.handler == handler) {
                slot = track;
            }
        }
    } else {
        if (sample.bytes.empty() || sample.bytes.size() > kMaxSample) {
            error = "Invalid encoded movie sample";
            return false;
        }
        const MovieTrack* match = nullptr;
        std::uint32_t n = 0;
        std::vector<std::uint8_t> stored(sample.bytes.size());
        for (const MovieTrack& track : layout.tracks) {
            if (track.handler != handler) {
                continue;
            }
            const std::uint32_t ordinal = n++;
            if (!track.has_samples || track.first_sample_size != sample.bytes.size()
                || (sample.stream_count == k && ordinal != sample.stream_ordinal)) {
                continue;
            }
            // A short read is no match.
            if (!file.readAt(track.first_sample_offset, stored.data(), stored.size()) || stored != sample.bytes) {
                continue;
            }
            if (match != nullptr
                && (match->composition_offset != track.composition_offset
                    || match->edit_media_time != track.edit_media_time || match->edit_start != track.edit_start
                    || match->end != track.end)) {
                error = "Cannot distinguish overlapping movie track timelines";
                return false;
            }
            match = &track;
        }
        if (match == nullptr) {
            error = "Cannot match the selected movie track to its container timeline";
            return false;
        }
        slot = *match;
    }
    slot.timeline_offset = slot.edit_media_time + sample.timestamp - slot.edit_start - slot.composition_offset;
    return true;
}

struct VideoReader::State {
    VerifiedSource source;
    IoSource io;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    std::deque<DecodedAudio> audioQueue;
    // swscale's vector loops write whole blocks past a row's end: it writes
    // into padded rows here, and the frame gets the packed copy.
    std::vector<std::uint8_t> scaled;
    std::int64_t skipBefore = std::numeric_limits<std::int64_t>::min();
    const std::atomic<bool>* cancelled = nullptr;
    bool drained = false;

    ~State()
    {
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format != nullptr) {
            AVIOContext* pb = format->pb;
            avformat_close_input(&format);
            if (pb != nullptr) {
                av_freep(&pb->buffer);
                avio_context_free(&pb);
            }
        }
    }
};

VideoReader::VideoReader() = default;
VideoReader::~VideoReader() = default;

namespace {

int firstStreamOf(const AVFormatContext* format, AVMediaType type)
{
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type == type) {
            return int(i);
        }
    }
    return -1;
}

std::uint32_t streamsOf(const AVFormatContext* format, AVMediaType type)
{
    std::uint32_t count = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        count += format->streams[i]->codecpar->codec_type == type ? 1 : 0;
    }
    return count;
}

// The first packet of the stream, read on the format context itself.
bool firstPacket(AVFormatContext* format, AVPacket* packet, int stream, AnchorSample& sample, std::string& error)
{
    for (int reads = 0; reads < kAnchorReads; ++reads) {
        const int result = av_read_frame(format, packet);
        if (result == AVERROR_EOF) {
            error = "Empty movie track";
            return false;
        }
        if (result < 0) {
            error = FormatFailure("av_read_frame", result);
            return false;
        }
        if (packet->stream_index != stream) {
            av_packet_unref(packet);
            continue;
        }
        const AVStream* st = format->streams[stream];
        const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        sample.timestamp = toEditorTime(ts, st->time_base);
        sample.bytes.assign(packet->data, packet->data + (packet->size > 0 ? packet->size : 0));
        av_packet_unref(packet);
        return true;
    }
    error = "Movie track did not produce a timeline anchor";
    return false;
}

bool anchorKind(VideoReader& reader, VideoReader::State& state, std::uint32_t handler, AVMediaType type,
                MovieTrack& slot, std::string& error)
{
    std::uint32_t k = 0;
    const MovieTrack* only = nullptr;
    for (const MovieTrack& track : reader.layout.tracks) {
        if (track.handler == handler) {
            ++k;
            only = &track;
        }
    }
    if (k == 0) {
        return true;
    }
    if (k == 1 && !only->has_samples) {
        slot = *only;
        return true;
    }
    const int stream = firstStreamOf(state.format, type);
    if (stream < 0) {
        error = "Empty movie track";
        return false;
    }
    AnchorSample sample;
    if (!firstPacket(state.format, state.packet, stream, sample, error)) {
        return false;
    }
    sample.stream_count = streamsOf(state.format, type);
    sample.stream_ordinal = 0;
    const int rewound = avformat_seek_file(state.format, -1, std::numeric_limits<std::int64_t>::min(), 0, 0, 0);
    if (rewound < 0) {
        error = FormatFailure("avformat_seek_file", rewound);
        return false;
    }
    return AnchorTrack(reader.layout, handler, sample, DescriptorByteSource(state.source.fd.get()), slot, error);
}

AVCodecContext* openDecoder(const AVStream* stream, std::string& error)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        error = FormatFailure("avcodec_find_decoder", AVERROR_DECODER_NOT_FOUND);
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr) {
        error = FormatFailure("avcodec_alloc_context3", AVERROR(ENOMEM));
        return nullptr;
    }
    int result = avcodec_parameters_to_context(context, stream->codecpar);
    if (result < 0) {
        avcodec_free_context(&context);
        error = FormatFailure("avcodec_parameters_to_context", result);
        return nullptr;
    }
    context->pkt_timebase = stream->time_base;
    context->thread_count = 0;
    result = avcodec_open2(context, codec, nullptr);
    if (result < 0) {
        avcodec_free_context(&context);
        error = FormatFailure("avcodec_open2", result);
        return nullptr;
    }
    return context;
}

bool openInput(VideoReader::State& state, std::string& error)
{
    state.io.fd = state.source.fd.get();
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    AVIOContext* pb =
        buffer == nullptr ? nullptr : avio_alloc_context(buffer, kIoBufferSize, 0, &state.io, readPacket, nullptr, seekInput);
    state.format = avformat_alloc_context();
    state.packet = av_packet_alloc();
    state.frame = av_frame_alloc();
    if (pb == nullptr || state.format == nullptr || state.packet == nullptr || state.frame == nullptr) {
        if (pb != nullptr) {
            av_freep(&pb->buffer);
            avio_context_free(&pb);
        } else {
            av_free(buffer);
        }
        error = FormatFailure("avio_alloc_context", AVERROR(ENOMEM));
        return false;
    }
    state.format->pb = pb;
    state.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Anchoring maps the edit list; the demuxer must not apply it again.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "ignore_editlist", "1", 0);
    int result = avformat_open_input(&state.format, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        // On failure the context is freed, but our I/O context is not.
        av_freep(&pb->buffer);
        avio_context_free(&pb);
        error = FormatFailure("avformat_open_input", result);
        return false;
    }
    result = avformat_find_stream_info(state.format, nullptr);
    if (result < 0) {
        error = FormatFailure("avformat_find_stream_info", result);
        return false;
    }
    return true;
}

bool openAudio(VideoReader& reader, VideoReader::State& state, std::string& error)
{
    const AVStream* stream = state.format->streams[reader.audio_stream];
    state.audio = openDecoder(stream, error);
    if (state.audio == nullptr) {
        return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout input{};
    if (av_channel_layout_copy(&input, &state.audio->ch_layout) < 0 || input.nb_channels == 0) {
        av_channel_layout_default(&input, 2);
    }
    const int result = swr_alloc_set_opts2(&state.resampler, &stereo, AV_SAMPLE_FMT_S16, int(reader.audio_rate),
                                           &input, state.audio->sample_fmt, state.audio->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&input);
    if (result < 0) {
        error = FormatFailure("swr_alloc_set_opts2", result);
        return false;
    }
    const int started = swr_init(state.resampler);
    if (started < 0) {
        error = FormatFailure("swr_init", started);
        return false;
    }
    reader.has_audio = true;
    return true;
}

} // namespace

bool OpenVideoReader(VideoReader& reader, const QString& path, bool include_audio, std::string& error)
{
    std::optional<VerifiedSource> source =
        isLocalAbsolutePath(path) ? openVerifiedSource(path) : std::optional<VerifiedSource>();
    if (!source) {
        error = "Input is not an existing local video file";
        return false;
    }
    return OpenVideoReader(reader, std::move(*source), include_audio, error);
}

bool OpenVideoReader(VideoReader& reader, VerifiedSource source, bool include_audio, std::string& error)
{
    routeFfmpegLog();
    if (!source.fd.isOpen()) {
        error = "Input is not an existing local video file";
        return false;
    }
    reader.m_state = std::make_unique<VideoReader::State>();
    VideoReader::State& state = *reader.m_state;
    state.source = std::move(source);
    MovieLayout layout;
    if (!ReadMovieLayout(state.source.fd.get(), layout, error)) {
        return false;
    }
    reader.layout = std::move(layout);
    if (!openInput(state, error)) {
        return false;
    }
    if (!reader.layout.tracks.empty()) {
        if (!anchorKind(reader, state, FourCc("vide"), AVMEDIA_TYPE_VIDEO, reader.layout.video, error)) {
            return false;
        }
        if (include_audio
            && !anchorKind(reader, state, FourCc("soun"), AVMEDIA_TYPE_AUDIO, reader.layout.audio, error)) {
            return false;
        }
        const std::int64_t end = std::max(reader.layout.video.end, reader.layout.audio.end);
        if (end > 0) {
            reader.layout.duration = end;
        }
    }
    reader.video_stream = firstStreamOf(state.format, AVMEDIA_TYPE_VIDEO);
    reader.audio_stream = firstStreamOf(state.format, AVMEDIA_TYPE_AUDIO);
    if (reader.video_stream < 0) {
        error = "Video stream is unavailable";
        return false;
    }
    const AVStream* stream = state.format->streams[reader.video_stream];
    const AVCodecParameters* parameters = stream->codecpar;
    reader.original_required = reader.layout.video.original_required
                               || parameters->color_trc == AVCOL_TRC_SMPTE2084
                               || parameters->color_trc == AVCOL_TRC_ARIB_STD_B67;
    const int rotation = clockwiseRotation(stream);
    if (rotation < 0) {
        error = "Unsupported video orientation";
        return false;
    }
    reader.rotation = std::uint32_t(rotation);
    const auto width = std::int64_t(parameters->width);
    const auto height = std::int64_t(parameters->height);
    if (width < 2 || width > 8192 || height < 2 || height > 8192 || width * height > 33'554'432) {
        error = "Video dimensions are invalid or exceed the editor limit";
        return false;
    }
    reader.width = std::uint32_t(width);
    reader.height = std::uint32_t(height);
    reader.stride = std::int32_t(width * 4);
    const AVRational rate = validRatio(stream->avg_frame_rate) ? stream->avg_frame_rate
                            : validRatio(stream->r_frame_rate) ? stream->r_frame_rate
                                                               : AVRational{30, 1};
    reader.frame_rate_numerator = std::uint32_t(rate.num);
    reader.frame_rate_denominator = std::uint32_t(rate.den);
    if (validRatio(parameters->sample_aspect_ratio)) {
        reader.pixel_aspect_numerator = std::uint32_t(parameters->sample_aspect_ratio.num);
        reader.pixel_aspect_denominator = std::uint32_t(parameters->sample_aspect_ratio.den);
    }
    std::int64_t duration = 0;
    if (state.format->duration != AV_NOPTS_VALUE && state.format->duration > 0) {
        duration = av_rescale_q(state.format->duration, AV_TIME_BASE_Q, kEditorTimeBase);
    }
    if (reader.layout.duration > 0) {
        duration = reader.layout.duration;
    }
    if (duration < 1 || duration > kMaxDuration) {
        error = "Video duration is invalid or exceeds the editor limit";
        return false;
    }
    reader.duration = duration;
    state.video = openDecoder(stream, error);
    if (state.video == nullptr) {
        return false;
    }
    if (include_audio && reader.audio_stream >= 0 && !openAudio(reader, state, error)) {
        return false;
    }
    return true;
}

namespace {

bool convertFrame(VideoReader& reader, VideoReader::State& state, const AVFrame* frame, DecodedVideoFrame& out,
                  std::string& error)
{
    const auto format = AVPixelFormat(frame->format);
    state.scaler = sws_getCachedContext(state.scaler, frame->width, frame->height, format, frame->width,
                                        frame->height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (state.scaler == nullptr) {
        error = FormatFailure("sws_getCachedContext", AVERROR(EINVAL));
        return false;
    }
    // Each frame's own matrix and range; the output is full-range RGB.
    const int matrix = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    sws_setColorspaceDetails(state.scaler, sws_getCoefficients(matrix), fullRange, sws_getCoefficients(SWS_CS_DEFAULT),
                             1, 0, 1 << 16, 1 << 16);
    const std::size_t row = std::size_t(frame->width) * 4;
    const std::size_t paddedRow = (row + kScaledRowAlignment - 1) / kScaledRowAlignment * kScaledRowAlignment;
    const std::size_t rowCount = std::size_t(frame->height);
    // One spare row and an aligned start, for the loops that overrun the last row.
    state.scaled.resize(paddedRow * (rowCount + 1) + kScaledRowAlignment);
    const auto address = reinterpret_cast<std::uintptr_t>(state.scaled.data());
    std::uint8_t* const base = state.scaled.data()
                               + (kScaledRowAlignment - address % kScaledRowAlignment) % kScaledRowAlignment;
    std::uint8_t* planes[4] = {base, nullptr, nullptr, nullptr};
    int strides[4] = {int(paddedRow), 0, 0, 0};
    const int rows = sws_scale(state.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    if (rows != frame->height) {
        error = FormatFailure("sws_scale", rows < 0 ? rows : AVERROR(EINVAL));
        return false;
    }
    out.frame.width = std::uint32_t(frame->width);
    out.frame.height = std::uint32_t(frame->height);
    out.frame.bytes.resize(row * rowCount);
    for (std::size_t y = 0; y < rowCount; ++y) {
        std::memcpy(out.frame.bytes.data() + y * row, base + y * paddedRow, row);
    }
    const AVStream* stream = state.format->streams[reader.video_stream];
    out.timestamp = toEditorTime(frame->best_effort_timestamp, stream->time_base);
    out.presentation_time = out.timestamp - reader.layout.video.timeline_offset;
    out.duration = toEditorTime(frame->pkt_duration, stream->time_base);
    return true;
}

void decodeAudio(VideoReader& reader, VideoReader::State& state, const AVPacket* packet)
{
    if (avcodec_send_packet(state.audio, packet) < 0) {
        return;
    }
    while (avcodec_receive_frame(state.audio, state.frame) >= 0) {
        const int room = swr_get_out_samples(state.resampler, state.frame->nb_samples);
        DecodedAudio audio;
        audio.samples.resize(std::size_t(room > 0 ? room : 0) * 2);
        std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(audio.samples.data())};
        const int got = swr_convert(state.resampler, out, room, const_cast<const std::uint8_t**>(state.frame->extended_data),
                                    state.frame->nb_samples);
        const AVStream* stream = state.format->streams[reader.audio_stream];
        audio.timestamp = toEditorTime(state.frame->best_effort_timestamp, stream->time_base);
        audio.presentation_time = audio.timestamp - reader.layout.audio.timeline_offset;
        av_frame_unref(state.frame);
        if (got > 0) {
            audio.samples.resize(std::size_t(got) * 2);
            state.audioQueue.push_back(std::move(audio));
        }
    }
}

} // namespace

VideoReader::Read VideoReader::readVideoFrame(DecodedVideoFrame& out, std::string& error)
{
    if (!m_state || m_state->video == nullptr) {
        error = "Video stream is unavailable";
        return Read::Failed;
    }
    State& state = *m_state;
    for (;;) {
        const int received = avcodec_receive_frame(state.video, state.frame);
        if (received >= 0) {
            // Frames a seek skips are never converted.
            const AVRational base = state.format->streams[video_stream]->time_base;
            const std::int64_t shown = toEditorTime(state.frame->best_effort_timestamp, base) - layout.video.timeline_offset;
            const std::int64_t span = std::max<std::int64_t>(toEditorTime(state.frame->pkt_duration, base), 1);
            if (shown + span <= state.skipBefore) {
                av_frame_unref(state.frame);
                if (state.cancelled != nullptr && state.cancelled->load()) {
                    return Read::End;
                }
                continue;
            }
            const bool ok = convertFrame(*this, state, state.frame, out, error);
            av_frame_unref(state.frame);
            if (!ok) {
                return Read::Failed;
            }
            return Read::Frame;
        }
        if (received == AVERROR_EOF) {
            return Read::End;
        }
        if (received != AVERROR(EAGAIN)) {
            error = FormatFailure("avcodec_receive_frame", received);
            return Read::Failed;
        }
        if (state.drained) {
            return Read::End;
        }
        const int read = av_read_frame(state.format, state.packet);
        if (read == AVERROR_EOF) {
            state.drained = true;
            avcodec_send_packet(state.video, nullptr);
            continue;
        }
        if (read < 0) {
            error = FormatFailure("av_read_frame", read);
            return Read::Failed;
        }
        if (state.packet->stream_index == video_stream) {
            const int sent = avcodec_send_packet(state.video, state.packet);
            av_packet_unref(state.packet);
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                error = FormatFailure("avcodec_send_packet", sent);
                return Read::Failed;
            }
        } else {
            if (state.audio != nullptr && state.packet->stream_index == audio_stream) {
                decodeAudio(*this, state, state.packet);
            }
            av_packet_unref(state.packet);
        }
    }
}

std::vector<DecodedAudio> VideoReader::takeAudio()
{
    std::vector<DecodedAudio> audio;
    if (m_state) {
        audio.assign(std::make_move_iterator(m_state->audioQueue.begin()),
                     std::make_move_iterator(m_state->audioQueue.end()));
        m_state->audioQueue.clear();
    }
    return audio;
}

namespace {

// To the key frame (any audio packet) at or before readerTime on stream.
bool seekStream(VideoReader::State& state, int index, std::int64_t readerTime, std::string& error)
{
    const AVStream* stream = state.format->streams[index];
    const std::int64_t target = av_rescale_q(std::max<std::int64_t>(readerTime, 0), kEditorTimeBase, stream->time_base);
    const int result = av_seek_frame(state.format, index, target, AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        error = FormatFailure("av_seek_frame", result);
        return false;
    }
    return true;
}

} // namespace

bool VideoReader::seekTo(std::int64_t presentationTime, std::string& error, bool skipEarlier)
{
    if (!m_state || m_state->video == nullptr) {
        error = "Video stream is unavailable";
        return false;
    }
    State& state = *m_state;
    if (!seekStream(state, video_stream, presentationTime + layout.video.timeline_offset, error)) {
        return false;
    }
    avcodec_flush_buffers(state.video);
    if (state.audio != nullptr) {
        avcodec_flush_buffers(state.audio);
    }
    state.audioQueue.clear();
    state.drained = false;
    state.skipBefore = skipEarlier ? presentationTime : std::numeric_limits<std::int64_t>::min();
    return true;
}

void VideoReader::watchCancellation(const std::atomic<bool>* cancelled)
{
    if (m_state) {
        m_state->cancelled = cancelled;
    }
}

void VideoReader::stopAudio()
{
    if (m_state) {
        avcodec_free_context(&m_state->audio);
        m_state->audioQueue.clear();
        if (audio_stream >= 0) {
            m_state->format->streams[audio_stream]->discard = AVDISCARD_ALL;
        }
    }
}

void VideoReader::stopVideo()
{
    if (m_state) {
        avcodec_free_context(&m_state->video);
        if (video_stream >= 0) {
            m_state->format->streams[video_stream]->discard = AVDISCARD_ALL;
        }
    }
}

VideoReader::Read VideoReader::readAudio(DecodedAudio& out, std::string& error)
{
    if (!m_state || m_state->audio == nullptr) {
        error = "Audio stream is unavailable";
        return Read::Failed;
    }
    State& state = *m_state;
    for (;;) {
        if (!state.audioQueue.empty()) {
            out = std::move(state.audioQueue.front());
            state.audioQueue.pop_front();
            return Read::Frame;
        }
        if (state.drained) {
            return Read::End;
        }
        const int read = av_read_frame(state.format, state.packet);
        if (read == AVERROR_EOF) {
            // The decoder's last frames come out on a flush.
            state.drained = true;
            decodeAudio(*this, state, nullptr);
            continue;
        }
        if (read < 0) {
            error = FormatFailure("av_read_frame", read);
            return Read::Failed;
        }
        if (state.packet->stream_index == audio_stream) {
            decodeAudio(*this, state, state.packet);
        }
        av_packet_unref(state.packet);
    }
}

bool VideoReader::seekAudioTo(std::int64_t presentationTime, std::string& error)
{
    if (!m_state || m_state->audio == nullptr) {
        error = "Audio stream is unavailable";
        return false;
    }
    State& state = *m_state;
    if (!seekStream(state, audio_stream, presentationTime + layout.audio.timeline_offset, error)) {
        return false;
    }
    avcodec_flush_buffers(state.audio);
    swr_init(state.resampler);
    state.audioQueue.clear();
    state.drained = false;
    return true;
}

} // namespace vesk::video_editor
