#include "desktop/video_editor/audio_writer.h"

#include "desktop/video_editor/pcm_track.h"

#include <algorithm>
#include <cmath>

namespace vesk::video_editor {

namespace {

constexpr std::int64_t kAudioUnitsPerSecond = 10'000'000;
constexpr std::int64_t kCandidateStep = 4;
constexpr std::int64_t kCorrelationStep = 4;

// Prefix sums of the per-frame sum of squares over the channels, each
// divided by divisor.
void framePrefix(const std::vector<float>& samples, std::size_t channels, double divisor, std::vector<double>& out)
{
    const std::size_t frames = samples.size() / channels;
    out.assign(frames + 1, 0.0);
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (std::size_t c = 0; c < channels; ++c) {
            const double s = samples[f * channels + c];
            sum += s * s;
        }
        out[f + 1] = out[f] + sum / divisor;
    }
}

} // namespace

AudioWriter::AudioWriter(const PcmTrackFile& track, Sink sink, double speed, double volume,
                         std::int64_t totalOutputFrames)
    : m_track(track), m_sink(std::move(sink)), m_speed(speed), m_volume(volume),
      m_totalOutputFrames(totalOutputFrames)
{
}

bool AudioWriter::stretchSegment(std::int64_t n, std::string& error)
{
    const std::int64_t N = m_track.sampleRate / 50;
    const std::size_t ch = m_track.channels;
    const std::int64_t J = std::llround(double(m_position) * m_speed - (1.0 - m_speed) * double(N));
    const std::int64_t lo = std::max<std::int64_t>(J - N, 0);
    const std::int64_t hi = std::min<std::int64_t>(J + N, m_track.totalFrames - 1);
    if (!ReadPcmFrames(m_track, lo, std::max<std::int64_t>(hi - lo, 0) + 2 * N, m_read, error)) {
        return false;
    }
    const std::vector<float>& B = m_read;
    framePrefix(B, ch, 1.0, m_energy);
    const auto energy = [&](std::int64_t from) { return m_energy[std::size_t(from + 2 * N)] - m_energy[std::size_t(from)]; };
    std::int64_t best = std::clamp(J, lo, std::max(lo, hi));
    const double Er = energy(best - lo);
    if (!m_tail.empty() && lo <= hi) {
        double et = 0;
        for (std::int64_t j = 0; j < N; j += kCorrelationStep) {
            for (std::size_t c = 0; c < ch; ++c) {
                const double t = m_tail[std::size_t(j) * ch + c];
                et += t * t;
            }
        }
        double bestScore = -INFINITY;
        for (std::int64_t k = lo; k <= hi; k += kCandidateStep) {
            double corr = 0;
            double ek = 0;
            const float* from = B.data() + std::size_t(k - lo) * ch;
            for (std::int64_t j = 0; j < N; j += kCorrelationStep) {
                for (std::size_t c = 0; c < ch; ++c) {
                    const double b = from[std::size_t(j) * ch + c];
                    corr += b * m_tail[std::size_t(j) * ch + c];
                    ek += b * b;
                }
            }
            const double Ek = energy(k - lo);
            const double score = corr / std::sqrt(std::max(1.0, ek * et))
                                 - std::fabs(Ek - Er) / std::max({1.0, Ek, Er})
                                 - double(std::llabs(k - J)) * 1e-7;
            if (score > bestScore) {
                bestScore = score;
                best = k;
            }
        }
    }
    const float* source = B.data() + std::size_t(best - lo) * ch;
    m_segment.resize(std::size_t(n) * ch);
    for (std::int64_t j = 0; j < n; ++j) {
        const double w = m_tail.empty() ? 1.0 : double(j) / double(N);
        for (std::size_t c = 0; c < ch; ++c) {
            const std::size_t i = std::size_t(j) * ch + c;
            const double tail = m_tail.empty() ? 0.0 : m_tail[i];
            m_segment[i] = w * source[i] + (1.0 - w) * tail;
        }
    }
    m_tail.assign(source + std::size_t(N) * ch, source + std::size_t(2 * N) * ch);

    // Near silence the stretched sound fades to the source's own level
    // instead of smearing sound into the pause.
    const std::int64_t M = m_track.sampleRate / 1000;
    if (!ReadPcmFrames(m_track, std::llround(double(m_position) * m_speed) - M,
                       std::llround(double(n) * m_speed) + 2 + 2 * M, m_guard, error)) {
        return false;
    }
    std::vector<double> meanSquare;
    framePrefix(m_guard, ch, double(ch), meanSquare);
    const double floor = std::max(1.0, 0.01 * (energy(best - lo) / (2.0 * double(N) * double(ch))));
    for (std::int64_t j = 0; j < n; ++j) {
        const auto x = std::size_t(std::llround(double(j) * m_speed));
        const double local = (meanSquare[x + std::size_t(2 * M) + 1] - meanSquare[x]) / double(2 * M + 1);
        const double gain = std::min(1.0, std::sqrt(local / floor));
        for (std::size_t c = 0; c < ch; ++c) {
            m_segment[std::size_t(j) * ch + c] *= gain;
        }
    }
    return true;
}

bool AudioWriter::WriteAudioUntil(std::int64_t t, const std::atomic<bool>& cancelled, std::string& error)
{
    const std::int64_t rate = m_track.sampleRate;
    const std::int64_t N = rate / 50;
    const std::size_t ch = m_track.channels;
    const std::int64_t scaled = rate * std::max<std::int64_t>(t, 0);
    const std::int64_t target = std::min((scaled + kAudioUnitsPerSecond - 1) / kAudioUnitsPerSecond, m_totalOutputFrames);
    while (m_position < target) {
        if (cancelled.load()) {
            error = "Video editing cancelled";
            return false;
        }
        const std::int64_t n = std::min(m_totalOutputFrames - m_position, N);
        if (std::fabs(m_speed - 1.0) < 0.000001) {
            if (!ReadPcmFrames(m_track, m_position, n, m_read, error)) {
                return false;
            }
            m_segment.assign(m_read.begin(), m_read.end());
        } else if (!stretchSegment(n, error)) {
            return false;
        }
        m_samples.resize(m_segment.size());
        for (std::size_t i = 0; i < m_segment.size(); ++i) {
            // lround rounds halves away from zero.
            m_samples[i] = std::int16_t(std::lround(std::clamp(m_volume * m_segment[i], -32768.0, 32767.0)));
        }
        const std::int64_t time = m_position * kAudioUnitsPerSecond / rate;
        const std::int64_t duration = (m_position * kAudioUnitsPerSecond + n * kAudioUnitsPerSecond) / rate - time;
        if (!m_sink(std::span<const std::int16_t>(m_samples.data(), std::size_t(n) * ch), time, duration, error)) {
            return false;
        }
        m_position += n;
    }
    return true;
}

} // namespace vesk::video_editor
