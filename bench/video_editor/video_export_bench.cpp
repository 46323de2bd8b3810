// The export against ffmpeg in one run, on a 20 s 1080p 30 fps H.264
// source with sound made at start: (a) the identity export and (b) an
// edited one (10 % crop, zoom 1.2, contrast and saturation up, 12°), each
// beside ffmpeg doing the same transform as a filter chain with libx264
// veryfast Constrained Baseline at our bitrate and AAC. Prints the wall
// times and ffmpeg's time ÷ ours (above 1: faster than ffmpeg).
//   bench_video_export [--seconds N] [--preset P] [--keep DIR]
// Run under `taskset -c 0,1` for the two-core figures: both sides then see
// two processors.
#include "desktop/video_editor/edit_options.h"
#include "desktop/video_editor/edit_transform.h"
#include "desktop/video_editor/export_video.h"
#include "desktop/video_editor/video_frame.h"
#include "desktop/video_editor/work_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <sched.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace vesk::video_editor;

namespace {

bool runTool(const QStringList& arguments, double* seconds = nullptr)
{
    QProcess ffmpeg;
    QElapsedTimer timer;
    timer.start();
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    const bool ok = ffmpeg.waitForStarted() && ffmpeg.waitForFinished(3600000) && ffmpeg.exitCode() == 0;
    if (seconds != nullptr) {
        *seconds = double(timer.nsecsElapsed()) / 1e9;
    }
    if (!ok) {
        std::fprintf(stderr, "bench: ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
    }
    return ok;
}

struct Case {
    const char* name;
    EditOptions options;
    double zoom;
    bool edited;
};

QString filterChain(const Case& c, const EditTransform& t)
{
    if (!c.edited) {
        return QStringLiteral("null");
    }
    // Turned in its frame, the zoomed crop window cut out and scaled back
    // to our output size, contrast 1 + 0.75 · 0.2 and saturation 1.3.
    return QStringLiteral("rotate=12*PI/180,crop=%1:%2:%3:%4,scale=%5:%6,eq=contrast=1.15:saturation=1.3")
        .arg(qRound(t.cropWidth / c.zoom))
        .arg(qRound(t.cropHeight / c.zoom))
        .arg(qRound((t.baseWidth - t.cropWidth / c.zoom) / 2))
        .arg(qRound((t.baseHeight - t.cropHeight / c.zoom) / 2))
        .arg(t.width)
        .arg(t.height);
}

QString option(int argc, char** argv, const char* name, const char* fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return QString::fromLocal8Bit(argv[i + 1]);
        }
    }
    return QString::fromLatin1(fallback);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = option(argc, argv, "--seconds", "20").toInt();
    const QString preset = option(argc, argv, "--preset", "veryfast");
    const QString keep = option(argc, argv, "--keep", "");
    QTemporaryDir dir;
    const QString folder = keep.isEmpty() ? dir.path() : keep;
    const QString source = folder + QStringLiteral("/source.mp4");
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    std::printf("cores available: %d\n", cores);
    if (!QFile::exists(source)
        && !runTool({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1").arg(seconds),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
                     QStringLiteral("-vf"), QStringLiteral("scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"),
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                     QStringLiteral("veryfast"), QStringLiteral("-colorspace"), QStringLiteral("bt709"),
                     QStringLiteral("-color_primaries"), QStringLiteral("bt709"), QStringLiteral("-color_trc"),
                     QStringLiteral("bt709"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-ac"),
                     QStringLiteral("2"), source})) {
        return 1;
    }
    EditOptions identity;
    EditOptions edited;
    edited.values = {{"cropLeft", 0.05},  {"cropRight", 0.95}, {"cropTop", 0.05},    {"cropBottom", 0.95},
                     {"zoom", 1.2},       {"contrast", 0.2},   {"saturation", 0.3}, {"rotationDegrees", 12}};
    const Case cases[] = {{"identity", identity, 1.0, false}, {"edited", edited, 1.2, true}};
    for (const Case& c : cases) {
        std::optional<VerifiedSource> verified = openVerifiedSource(source);
        if (!verified) {
            std::fprintf(stderr, "bench: cannot open the source\n");
            return 1;
        }
        const QString ours = folder + QStringLiteral("/ours-%1.mp4").arg(QLatin1String(c.name));
        const QString theirs = folder + QStringLiteral("/ffmpeg-%1.mp4").arg(QLatin1String(c.name));
        QFile::remove(ours);
        const std::atomic<bool> cancelled{false};
        ExportTuning tuning;
        tuning.preset = preset.toStdString();
        QElapsedTimer timer;
        timer.start();
        const JobResult result = ExportVideo(*verified, ours, c.options, cancelled, tuning);
        const double ourSeconds = double(timer.nsecsElapsed()) / 1e9;
        if (!result.success) {
            std::fprintf(stderr, "bench: export failed: %s\n", result.errorMessage.toUtf8().constData());
            return 1;
        }
        VideoPicture picture{1920, 1080, 0, 1, 1, 1920 * 4};
        const EditTransform t = BuildEditTransform(picture, c.options, false);
        std::string error;
        const std::optional<ExportPlan> plan = PlanExport(c.options, std::int64_t(seconds) * 10'000'000, 30, 1, error);
        const std::int64_t bitrate = ExportVideoBitRate(*plan, false, t.width, t.height);
        double ffmpegSeconds = 0;
        if (!runTool({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                      QStringLiteral("-i"), source, QStringLiteral("-vf"), filterChain(c, t), QStringLiteral("-c:v"),
                      QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                      QStringLiteral("-profile:v"), QStringLiteral("baseline"), QStringLiteral("-b:v"),
                      QString::number(bitrate), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                      QStringLiteral("192k"), theirs},
                     &ffmpegSeconds)) {
            return 1;
        }
        std::printf("%-9s %ux%u %lld b/s: ours %.2f s (%.1f frames/s), ffmpeg %.2f s; ffmpeg time / ours = %.2f\n",
                    c.name, t.width, t.height, static_cast<long long>(bitrate), ourSeconds,
                    double(result.videoSamples) / ourSeconds, ffmpegSeconds, ffmpegSeconds / ourSeconds);
    }
    return 0;
}
