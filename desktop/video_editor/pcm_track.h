// The sound of an export's range, decoded once into an unnamed private file
// of 16-bit PCM exactly as long as the range: silence where the source has
// no sound, so the audio writer can read any stretch of it without decoding
// again. The file lives in the job's work directory and goes when closed.
#pragma once

#include "core/util/files/file_safety.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vesk::video_editor {

struct VerifiedSource;

struct PcmTrackFile {
    FileDescriptor handle;
    std::int64_t totalFrames = 0;
    std::uint32_t sampleRate = 48000;
    std::uint32_t channels = 2;
};

// Where extraction stands: frames written so far, the first frame the
// source's sound covers, and where it stops.
struct PcmExtraction {
    std::int64_t written = 0;
    std::int64_t lead = 0;
    std::int64_t stop = 0;
};

// Creates the file, unnamed, in folder (O_TMPFILE; where the file system
// lacks it, a mkstemp name removed at once). "Cannot create private
// temporary audio" on failure.
bool CreatePcmTrackFile(PcmTrackFile& track, const QString& folder, std::string& error);

bool WritePcmFrames(PcmTrackFile& track, std::span<const std::int16_t> samples, std::string& error);
bool WriteSilenceFrames(PcmTrackFile& track, std::int64_t frames, const std::atomic<bool>& cancelled,
                        std::string& error);
// count × channels floats of the integer sample values, zero outside the
// file's frames.
bool ReadPcmFrames(const PcmTrackFile& track, std::int64_t first, std::int64_t count, std::vector<float>& out,
                   std::string& error);

// Places one decoded sample of bytes (interleaved s16) whose first frame is
// file frame v: frames already written or before the lead are dropped, a
// gap is filled with silence, nothing goes past the stop.
bool PlaceDecodedAudio(PcmTrackFile& track, PcmExtraction& at, std::int64_t v, std::span<const std::uint8_t> bytes,
                       const std::atomic<bool>& cancelled, std::string& error);

// Decodes the range [S, T) (100 ns units) of source's sound into track,
// created in folder, through a second reader on the same descriptor.
bool ExtractPcmTrack(PcmTrackFile& track, const VerifiedSource& source, const QString& folder, std::int64_t S,
                     std::int64_t T, const std::atomic<bool>& cancelled, std::string& error);

} // namespace vesk::video_editor
