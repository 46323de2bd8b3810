#include "tests/desktop/video_editor/ffmpeg_frames.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace vesk::test {

using video_editor::VideoFrame;

std::optional<std::vector<VideoFrame>> ffmpegFrames(const QStringList& inputArguments, std::uint32_t width,
                                                    std::uint32_t height)
{
    QProcess ffmpeg;
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin")};
    arguments << inputArguments
              << QStringList{QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-f"),
                             QStringLiteral("rawvideo"), QStringLiteral("-")};
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForStarted() || !ffmpeg.waitForFinished(300000) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0) {
        return std::nullopt;
    }
    const QByteArray out = ffmpeg.readAllStandardOutput();
    const qsizetype frameBytes = qsizetype{width} * height * 4;
    if (frameBytes == 0 || out.isEmpty() || out.size() % frameBytes != 0) {
        return std::nullopt;
    }
    std::vector<VideoFrame> frames;
    for (qsizetype at = 0; at < out.size(); at += frameBytes) {
        VideoFrame frame;
        frame.width = width;
        frame.height = height;
        frame.bytes.assign(out.constData() + at, out.constData() + at + frameBytes);
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::optional<std::vector<VideoFrame>> testPattern(std::uint32_t width, std::uint32_t height, int count)
{
    return ffmpegFrames({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc2=size=%1x%2:rate=30").arg(width).arg(height),
                         QStringLiteral("-frames:v"), QString::number(count)},
                        width, height);
}

bool writeRawFrames(const std::vector<VideoFrame>& frames, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    for (const VideoFrame& frame : frames) {
        const auto size = static_cast<qint64>(frame.bytes.size());
        if (file.write(reinterpret_cast<const char*>(frame.bytes.data()), size) != size) {
            return false;
        }
    }
    return file.flush();
}

std::optional<std::vector<VideoFrame>> ffmpegFilter(const std::vector<VideoFrame>& frames, const QString& filter,
                                                    std::uint32_t outWidth, std::uint32_t outHeight)
{
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("in.bgra"));
    if (frames.empty() || !folder.isValid() || !writeRawFrames(frames, input)) {
        return std::nullopt;
    }
    return ffmpegFrames({QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                         QStringLiteral("bgra"), QStringLiteral("-s"),
                         QStringLiteral("%1x%2").arg(frames.front().width).arg(frames.front().height),
                         QStringLiteral("-i"), input, QStringLiteral("-vf"), filter},
                        outWidth, outHeight);
}

} // namespace vesk::test
