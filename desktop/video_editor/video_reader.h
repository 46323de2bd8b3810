// The decoding source of the video editor's jobs: FFmpeg reading the job's
// verified descriptor, with the reader's timestamps anchored to the
// container's presentation timeline by our own MP4 structure reader.
#pragma once

#include "desktop/video_editor/movie_layout.h"
#include "desktop/video_editor/video_frame.h"
#include "desktop/video_editor/work_directory.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::video_editor {

// A call's name, " (0x", the FFmpeg error code as 32-bit upper-case hex, ")".
[[nodiscard]] std::string FormatFailure(const char* call, int code);

// An FFmpeg I/O seek (whence with AVSEEK_SIZE or AVSEEK_FORCE) on a
// descriptor read or written with pread/pwrite at position: the new
// position, the size, or an FFmpeg error code.
std::int64_t SeekOnDescriptor(int fd, std::int64_t& position, std::int64_t offset, int whence);

// What anchoring knows of the first sample the decoder delivers for a kind:
// its timestamp (editor time), its bytes, and how many streams of the kind
// the demuxer exposes with the delivering one's ordinal among them.
struct AnchorSample {
    std::int64_t timestamp = 0;
    std::vector<std::uint8_t> bytes;
    std::uint32_t stream_count = 1;
    std::uint32_t stream_ordinal = 0;
};

// Fills slot from the records of handler in layout and sets its
// timeline_offset. k > 1 records are told apart by the first sample's
// bytes, compared with the file's bytes at each candidate's first sample.
bool AnchorTrack(const MovieLayout& layout, std::uint32_t handler, const AnchorSample& sample,
                 const MovieByteSource& file, MovieTrack& slot, std::string& error);

struct DecodedVideoFrame {
    // Reader time and presentation time (reader time − timeline_offset).
    std::int64_t timestamp = 0;
    std::int64_t presentation_time = 0;
    std::int64_t duration = 0;
    VideoFrame frame;
};

struct DecodedAudio {
    std::int64_t timestamp = 0;
    std::int64_t presentation_time = 0;
    // 48 000 Hz stereo, interleaved.
    std::vector<std::int16_t> samples;
};

class VideoReader {
public:
    enum class Read { Frame, End, Failed };

    VideoReader();
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rotation = 0;
    std::uint32_t frame_rate_numerator = 30;
    std::uint32_t frame_rate_denominator = 1;
    std::uint32_t pixel_aspect_numerator = 1;
    std::uint32_t pixel_aspect_denominator = 1;
    std::uint32_t audio_rate = 48000;
    std::uint32_t audio_channels = 2;
    std::int32_t video_stream = -1;
    std::int32_t audio_stream = -1;
    std::int32_t stride = 0;
    std::int64_t duration = 0;
    bool has_audio = false;
    bool original_required = false;
    MovieLayout layout;

    // Decodes the next video frame. Audio decoded on the way is queued for
    // takeAudio when has_audio.
    Read readVideoFrame(DecodedVideoFrame& out, std::string& error);
    // The audio decoded so far, in order.
    std::vector<DecodedAudio> takeAudio();
    // Positions on the key frame at or before presentationTime, flushes the
    // decoders, and skips frames that end before it (unless skipEarlier is
    // off: an export shows the last frame before its range at the start).
    bool seekTo(std::int64_t presentationTime, std::string& error, bool skipEarlier = true);
    // A flag read before every frame that a seek skips: once set,
    // readVideoFrame ends as at the end of the stream. Null: none.
    void watchCancellation(const std::atomic<bool>* cancelled);

    // Stops decoding sound; readVideoFrame then queues no audio. has_audio
    // keeps telling whether the source has it.
    void stopAudio();
    // For a reader that only extracts sound: the demuxer skips the video
    // stream, and readAudio hands over the decoded audio in order.
    void stopVideo();
    Read readAudio(DecodedAudio& out, std::string& error);
    // Positions the audio stream on the packet at or before presentationTime
    // (audio presentation time) and flushes its decoder.
    bool seekAudioTo(std::int64_t presentationTime, std::string& error);

    struct State;

private:
    friend bool OpenVideoReader(VideoReader&, VerifiedSource, bool, std::string&);
    std::unique_ptr<State> m_state;
};

// Opens path (a local absolute path of an existing regular file) through
// the verified descriptor. On false only destroy the reader.
bool OpenVideoReader(VideoReader& reader, const QString& path, bool include_audio, std::string& error);
// The same on a source already verified; the reader keeps the descriptor.
bool OpenVideoReader(VideoReader& reader, VerifiedSource source, bool include_audio, std::string& error);

} // namespace vesk::video_editor
