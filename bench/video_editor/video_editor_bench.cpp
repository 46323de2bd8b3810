// Milliseconds per frame of the editor's rendering on 1080p frames of
// ffmpeg's test pattern: the identity, the full edit with 1 and N threads,
// thumbnail mode, and the plain per-pixel loop as the baseline. In the same
// run ffmpeg applies the same edit as a filter chain to the same frames
// (raw BGRA from a file, output discarded), and the frame rates are
// compared on the same N threads.
//   bench_video_editor [--frames N] [--ffmpeg-frames N] [benchmark flags]
#include "desktop/video_editor/edit_options.h"
#include "desktop/video_editor/edit_transform.h"
#include "desktop/video_editor/frame_renderer.h"
#include "desktop/video_editor/video_frame.h"
#include "tests/desktop/video_editor/ffmpeg_frames.h"
#include "tests/desktop/video_editor/plain_render.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace {

using namespace vesk::video_editor;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

std::vector<VideoFrame> g_frames;
const std::atomic<bool> g_notCancelled{false};

VideoPicture source()
{
    VideoPicture p;
    p.width = kWidth;
    p.height = kHeight;
    p.stride = kWidth * 4;
    return p;
}

// 12° rotation, zoom 1.3, a 90 % crop, contrast, saturation, vignette and
// sharpness.
EditOptions fullEdit()
{
    EditOptions o;
    o.values = {{"rotationDegrees", 12}, {"zoom", 1.3},     {"cropLeft", 0.05},   {"cropRight", 0.95},
                {"cropTop", 0.05},       {"cropBottom", 0.95}, {"contrast", 0.2}, {"saturation", 0.3},
                {"vignette", 0.5},       {"sharpness", 0.4}};
    return o;
}

// The same edit for ffmpeg: the picture turned in its frame, the crop
// window of the zoomed picture cut out and scaled back up, then contrast
// 1 + 0.75 · 0.2, saturation 1.3, a vignette and a 3 × 3 unsharp mask of
// 1.6 · 0.4.
QString ffmpegChain(const EditTransform& t)
{
    const double zoom = 1.3;
    return QStringLiteral("rotate=12*PI/180,crop=%1:%2,scale=%3:%4,eq=contrast=1.15:saturation=1.3,"
                          "vignette,unsharp=3:3:0.64:3:3:0.64")
        .arg(qRound(t.cropWidth / zoom))
        .arg(qRound(t.cropHeight / zoom))
        .arg(t.width)
        .arg(t.height);
}

void renderLoop(benchmark::State& state, const EditTransform& t, unsigned threads)
{
    FrameRenderer renderer(FrameRenderer::Settings{.threads = threads});
    VideoFrame output;
    // The first frame allocates the buffers and the vignette table that a
    // job keeps for all its frames; the figures are per frame after that.
    if (!renderer.RenderFrame(t, g_frames[0], source(), output, g_notCancelled)) {
        state.SkipWithError("render cancelled");
    }
    std::size_t next = 0;
    for (auto _ : state) {
        if (!renderer.RenderFrame(t, g_frames[next], source(), output, g_notCancelled)) {
            state.SkipWithError("render cancelled");
        }
        benchmark::DoNotOptimize(output.bytes.data());
        next = (next + 1) % g_frames.size();
    }
    state.counters["threads"] = renderer.threadCount();
}

void plainLoop(benchmark::State& state, const EditTransform& t)
{
    VideoFrame output;
    vesk::test::plainRenderFrame(t, g_frames[0], source(), output);
    std::size_t next = 0;
    for (auto _ : state) {
        vesk::test::plainRenderFrame(t, g_frames[next], source(), output);
        benchmark::DoNotOptimize(output.bytes.data());
        next = (next + 1) % g_frames.size();
    }
}

// Keeps every run's real time per iteration, in milliseconds.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> milliseconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                std::string name = run.benchmark_name();
                const std::string suffix = "/real_time";
                if (name.ends_with(suffix)) {
                    name.resize(name.size() - suffix.size());
                }
                milliseconds[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Wall-clock milliseconds per frame of one ffmpeg run over the frame file,
// best of three.
double ffmpegMilliseconds(const QString& rawFile, int loops, int frames, const QString& filter, unsigned threads)
{
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        QProcess ffmpeg;
        const QStringList arguments{
            QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
            QStringLiteral("-filter_threads"), QString::number(threads), QStringLiteral("-stream_loop"),
            QString::number(loops - 1), QStringLiteral("-f"), QStringLiteral("rawvideo"),
            QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-s"),
            QStringLiteral("%1x%2").arg(kWidth).arg(kHeight), QStringLiteral("-r"), QStringLiteral("30"),
            QStringLiteral("-i"), rawFile, QStringLiteral("-vf"), filter, QStringLiteral("-f"),
            QStringLiteral("null"), QStringLiteral("-")};
        QElapsedTimer timer;
        timer.start();
        ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
        if (!ffmpeg.waitForStarted() || !ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
            std::fprintf(stderr, "bench: ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
            std::exit(1);
        }
        best = std::min(best, timer.nsecsElapsed() / 1e6 / (loops * frames));
    }
    return best;
}

int takeOption(int& argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            const int value = std::atoi(argv[i + 1]);
            std::memmove(argv + i, argv + i + 2, sizeof(char*) * (argc - i - 1));
            argc -= 2;
            return value;
        }
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    const int frameCount = takeOption(argc, argv, "--frames", 8);
    const int ffmpegFrames = takeOption(argc, argv, "--ffmpeg-frames", 240);
    benchmark::Initialize(&argc, argv);

    auto frames = vesk::test::testPattern(kWidth, kHeight, frameCount);
    if (!frames) {
        std::fprintf(stderr, "bench: ffmpeg could not make the test frames\n");
        return 1;
    }
    g_frames = std::move(*frames);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

    const EditTransform identity = BuildEditTransform(source(), {}, false);
    const EditTransform edit = BuildEditTransform(source(), fullEdit(), false);
    const EditTransform thumbnail = BuildEditTransform(source(), {}, true);
    const std::string n = std::to_string(cores);
    const auto add = [](const std::string& name, auto body) {
        benchmark::RegisterBenchmark(name.c_str(), body)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    add("identity_1080p/threads:1", [&](benchmark::State& s) { renderLoop(s, identity, 1); });
    add("identity_1080p/threads:" + n, [&](benchmark::State& s) { renderLoop(s, identity, cores); });
    add("full_edit_1080p/threads:1", [&](benchmark::State& s) { renderLoop(s, edit, 1); });
    add("full_edit_1080p/threads:" + n, [&](benchmark::State& s) { renderLoop(s, edit, cores); });
    add("thumbnail_1080p/threads:1", [&](benchmark::State& s) { renderLoop(s, thumbnail, 1); });
    add("plain_loop/identity_1080p", [&](benchmark::State& s) { plainLoop(s, identity); });
    add("plain_loop/full_edit_1080p", [&](benchmark::State& s) { plainLoop(s, edit); });

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    QTemporaryDir folder;
    const QString rawFile = folder.filePath(QStringLiteral("frames.bgra"));
    if (!folder.isValid() || !vesk::test::writeRawFrames(g_frames, rawFile)) {
        std::fprintf(stderr, "bench: cannot write the frame file\n");
        return 1;
    }
    const int loops = std::max(1, ffmpegFrames / frameCount);
    const double passThrough = ffmpegMilliseconds(rawFile, loops, frameCount, QStringLiteral("null"), cores);
    const double chain = ffmpegMilliseconds(rawFile, loops, frameCount, ffmpegChain(edit), cores);
    const double chainOnly = std::max(chain - passThrough, 1e-3);

    const auto ms = [&reporter](const std::string& name) {
        const auto it = reporter.milliseconds.find(name);
        return it == reporter.milliseconds.end() ? 0.0 : it->second;
    };
    const double ours = ms("full_edit_1080p/threads:" + n);
    std::printf("\n%u hardware threads; full edit %ux%u -> %ux%u\n", cores, kWidth, kHeight, edit.width, edit.height);
    std::printf("ffmpeg -vf %s\n", qPrintable(ffmpegChain(edit)));
    std::printf("  ffmpeg chain        %8.2f ms/frame (pass-through of the same input %.2f ms, chain alone %.2f ms)\n",
                chain, passThrough, chainOnly);
    const std::vector<std::string> names{"identity_1080p/threads:1",   "identity_1080p/threads:" + n,
                                         "full_edit_1080p/threads:1",  "full_edit_1080p/threads:" + n,
                                         "thumbnail_1080p/threads:1",  "plain_loop/identity_1080p",
                                         "plain_loop/full_edit_1080p"};
    for (const std::string& name : names) {
        std::printf("  %-28s %8.2f ms/frame\n", name.c_str(), ms(name));
    }
    if (ours > 0) {
        std::printf("frames per second, ours (%u threads) / ffmpeg's chain: %.2f (against the chain alone: %.2f)\n",
                    cores, chain / ours, chainOnly / ours);
    }
    return 0;
}
