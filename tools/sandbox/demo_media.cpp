#include "tools/sandbox/demo_media.h"

#include "tools/sandbox/sandbox_log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <QStandardPaths>

#include <array>

namespace vesk::sandbox {
namespace {

struct ImageSpec {
    const char* path;
    int width;
    int height;
    const char16_t* label;
    QRgb from;
    QRgb to;
};

// Avatars, covers, post photos, link previews and story frames.
const ImageSpec kImages[] = {
    {"avatars/anna.jpg", 256, 256, u"АС", 0xff5262f5, 0xff9b6cf6},
    {"avatars/ivan.jpg", 256, 256, u"ИП", 0xfff59e0b, 0xffef4444},
    {"avatars/olga.jpg", 256, 256, u"ОК", 0xff10b981, 0xff0ea5e9},
    {"avatars/mark.jpg", 256, 256, u"МВ", 0xffec4899, 0xff8b5cf6},
    {"avatars/travel.jpg", 256, 256, u"П", 0xff0ea5e9, 0xff22c55e},
    {"avatars/kitchen.jpg", 256, 256, u"К", 0xfff97316, 0xfffacc15},
    {"covers/travel.jpg", 1280, 400, u"Путешествия по России", 0xff0f766e, 0xff38bdf8},
    {"covers/kitchen.jpg", 1280, 400, u"Домашняя кухня", 0xffb45309, 0xfffde047},
    {"covers/anna.jpg", 1280, 400, u"Анна Смирнова", 0xff4338ca, 0xffa78bfa},
    {"photos/baikal.jpg", 1080, 810, u"Байкал зимой", 0xff1e3a8a, 0xff93c5fd},
    {"photos/altai.jpg", 1080, 810, u"Алтай", 0xff166534, 0xff86efac},
    {"photos/kazan.jpg", 1080, 810, u"Казань", 0xff9f1239, 0xfffda4af},
    {"photos/pirogi.jpg", 1080, 1080, u"Пироги с капустой", 0xff92400e, 0xfffcd34d},
    {"photos/borsch.jpg", 1080, 1080, u"Борщ", 0xff991b1b, 0xfffca5a5},
    {"photos/bliny.jpg", 1080, 810, u"Блины", 0xffa16207, 0xfffef08a},
    {"photos/piter.jpg", 1080, 1350, u"Петербург", 0xff334155, 0xffcbd5e1},
    {"previews/route.jpg", 1200, 630, u"Маршрут выходного дня", 0xff0369a1, 0xff67e8f9},
    {"previews/recipe.jpg", 1200, 630, u"Рецепт недели", 0xffc2410c, 0xfffdba74},
    {"stories/sunrise.jpg", 720, 1280, u"Рассвет", 0xfff43f5e, 0xfffbbf24},
    {"stories/market.jpg", 720, 1280, u"На рынке", 0xff15803d, 0xfffde68a},
    {"stories/train.jpg", 720, 1280, u"В поезде", 0xff1d4ed8, 0xffa5b4fc},
};

struct ClipSpec {
    const char* name;
    const char* source; // an ffmpeg lavfi source
    int frequency;      // of the test tone
};

const ClipSpec kClips[] = {
    {"clip-1", "mandelbrot=size=540x960:rate=25", 440},
    {"clip-2", "testsrc2=size=540x960:rate=25", 523},
    {"clip-3", "life=size=540x960:rate=25:mold=10:ratio=0.2:death_color=#1e3a8a:life_color=#f59e0b", 659},
};

constexpr int kClipSeconds = 4;

bool drawImage(const QString& path, const ImageSpec& spec)
{
    QImage image(spec.width, spec.height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, spec.width, spec.height);
    background.setColorAt(0, QColor::fromRgb(spec.from));
    background.setColorAt(1, QColor::fromRgb(spec.to));
    painter.fillRect(image.rect(), background);
    // A few soft circles, so photos are not flat.
    const int small = std::min(spec.width, spec.height);
    for (int i = 0; i < 4; ++i) {
        QRadialGradient glow(spec.width * (0.2 + 0.2 * i), spec.height * (0.3 + 0.15 * (i % 2)), small * 0.35);
        glow.setColorAt(0, QColor(255, 255, 255, 70));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setBrush(glow);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(glow.center(), small * 0.35, small * 0.35);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(std::max(18, small / (spec.width == spec.height && spec.width <= 256 ? 3 : 9)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromUtf16(spec.label));
    painter.end();
    QDir().mkpath(QFileInfo(path).path());
    return image.save(path, "JPG", 85);
}

QStringList clipArguments(const ClipSpec& spec, const QString& folder)
{
    const QString out = folder + QStringLiteral("/clips/") + QLatin1String(spec.name);
    return {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QLatin1String(spec.source),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(spec.frequency),
            QStringLiteral("-t"), QString::number(kClipSeconds), QStringLiteral("-threads"), QStringLiteral("1"),
            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-g"), QStringLiteral("50"),
            QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("96k"),
            // One encode, two outputs: the MP4 and its HLS playlist with 2 s segments.
            QStringLiteral("-f"), QStringLiteral("tee"), QStringLiteral("-map"), QStringLiteral("0:v"),
            QStringLiteral("-map"), QStringLiteral("1:a"),
            QStringLiteral("[movflags=+faststart]%1.mp4|[f=hls:hls_time=2:hls_playlist_type=vod:"
                           "hls_segment_filename=%1/segment-%03d.ts]%1/index.m3u8")
                .arg(out)};
}

} // namespace

QStringList demoImagePaths()
{
    QStringList out;
    for (const ImageSpec& spec : kImages) {
        out.append(QLatin1String(spec.path));
    }
    return out;
}

QStringList demoClipNames()
{
    QStringList out;
    for (const ClipSpec& spec : kClips) {
        out.append(QLatin1String(spec.name));
    }
    return out;
}

bool demoMediaComplete(const QString& folder)
{
    for (const QString& path : demoImagePaths()) {
        if (!QFileInfo::exists(folder + u'/' + path)) {
            return false;
        }
    }
    for (const QString& name : demoClipNames()) {
        const QString base = folder + QStringLiteral("/clips/") + name;
        if (!QFileInfo::exists(base + QStringLiteral(".mp4")) || !QFileInfo::exists(base + QStringLiteral("/index.m3u8"))) {
            return false;
        }
    }
    return true;
}

DemoMediaResult makeDemoMedia(const QString& folder, SandboxLog& log)
{
    QElapsedTimer timer;
    timer.start();
    DemoMediaResult result;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        result.error = QStringLiteral("ffmpeg is not installed (scripts/packages.txt)");
        return result;
    }
    log.note(QStringLiteral("making the demo media in %1 (first start only)").arg(folder));
    // The encoders run while the images are drawn.
    std::vector<std::unique_ptr<QProcess>> encoders;
    for (const ClipSpec& spec : kClips) {
        QDir().mkpath(folder + QStringLiteral("/clips/") + QLatin1String(spec.name));
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(ffmpeg, clipArguments(spec, folder));
        encoders.push_back(std::move(process));
    }
    for (const ImageSpec& spec : kImages) {
        if (!drawImage(folder + u'/' + QLatin1String(spec.path), spec)) {
            result.error = QStringLiteral("could not write ") + QLatin1String(spec.path);
        }
        ++result.images;
    }
    for (const auto& process : encoders) {
        if (!process->waitForFinished(120'000) || process->exitStatus() != QProcess::NormalExit
            || process->exitCode() != 0) {
            result.error = QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(process->readAll()).trimmed();
            process->kill();
            continue;
        }
        ++result.clips;
    }
    result.milliseconds = timer.elapsed();
    result.ok = result.error.isEmpty() && demoMediaComplete(folder);
    if (result.ok) {
        log.note(QStringLiteral("demo media ready: %1 images, %2 clips in %3 ms")
                     .arg(result.images)
                     .arg(result.clips)
                     .arg(result.milliseconds));
    }
    return result;
}

} // namespace vesk::sandbox
