#include "desktop/video_editor/thumbnails.h"

#include "desktop/video_editor/edit_options.h"
#include "desktop/video_editor/edit_transform.h"
#include "desktop/video_editor/frame_renderer.h"
#include "desktop/video_editor/video_editor_paths.h"
#include "desktop/video_editor/video_reader.h"
#include "desktop/video_editor/work_directory.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>

namespace vesk::video_editor {

namespace {

constexpr char kThumbnailsCancelled[] = "Thumbnail generation cancelled";
constexpr char kThumbnailsIncomplete[] = "Cannot decode all requested thumbnails";

QString framePath(const QString& workDirectory, std::uint32_t index)
{
    return workDirectory + QStringLiteral("/frame-") + QString::number(index) + QStringLiteral(".png");
}

bool isPlainDirectory(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Only "not found" counts as free: a file, folder or link of that name, or
// any error looking, does not.
bool isFreeName(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

VerifiedSource ownCopy(const VerifiedSource& source)
{
    VerifiedSource copy;
    copy.fd.reset(::fcntl(source.fd.get(), F_DUPFD_CLOEXEC, 0));
    copy.path = source.path;
    return copy;
}

void deleteWrittenPictures(JobResult& result)
{
    for (const QString& path : std::as_const(result.paths)) {
        ::unlink(QFile::encodeName(path).constData());
    }
    result.paths.clear();
}

// Decodes and writes every picture; false with error set, or with error
// empty when the stream ended or the flag was seen mid-picture.
bool writePictures(VideoReader& reader, const EditTransform& transform, const VideoPicture& picture,
                   const QString& workDirectory, std::uint32_t count, const std::atomic<bool>& cancelled,
                   JobResult& result, std::string& error)
{
    FrameRenderer renderer(FrameRenderer::Settings{.threads = 1});
    DecodedVideoFrame decoded;
    VideoFrame output;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (cancelled.load()) {
            error = kThumbnailsCancelled;
            return false;
        }
        const std::int64_t target = std::int64_t(i) * reader.duration / std::int64_t(count);
        // The reader lands on the key frame at or before the target and
        // skips every frame whose span ends at or before it.
        if (!reader.seekTo(target, error)) {
            return false;
        }
        const VideoReader::Read read = reader.readVideoFrame(decoded, error);
        if (read == VideoReader::Read::Failed) {
            return false;
        }
        if (read == VideoReader::Read::End || cancelled.load()) {
            return false;
        }
        if (decoded.frame.width != picture.width || decoded.frame.height != picture.height) {
            error = "Video dimensions or decoded pixel format changed during export";
            return false;
        }
        if (!renderer.RenderFrame(transform, decoded.frame, picture, output, cancelled)) {
            return false;
        }
        const QString path = framePath(workDirectory, i);
        result.paths.append(path);
        if (!WritePngFile(output, path, error)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool WritePngFile(const VideoFrame& frame, const QString& path, std::string& error)
{
    if (frame.width == 0 || frame.height == 0 || frame.width > 65535 || frame.height > 65535
        || frame.bytes.size() < std::size_t(frame.width) * frame.height * 4) {
        error = "PNG pixel format unavailable";
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = FormatFailure("Create PNG file", errno);
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = FormatFailure("Open PNG stream", EIO);
        return false;
    }
    // RGB32 lies in memory as B, G, R, 255: the frame's own layout, written
    // as an opaque PNG.
    const QImage image(frame.bytes.data(), int(frame.width), int(frame.height), int(frame.width) * 4,
                       QImage::Format_RGB32);
    QImageWriter writer(&file, QByteArrayLiteral("png"));
    if (!writer.write(image)) {
        error = FormatFailure("Write PNG image", int(writer.error()));
        return false;
    }
    if (!file.flush()) {
        error = FormatFailure("Commit PNG file", EIO);
        return false;
    }
    file.close();
    return true;
}

JobResult GenerateThumbnails(const VerifiedSource& source, const QString& workDirectory, std::uint32_t count,
                             const std::atomic<bool>& cancelled)
{
    JobResult result;
    if (!isLocalAbsolutePath(workDirectory) || !isPlainDirectory(workDirectory)) {
        result.errorMessage = QStringLiteral("Thumbnails require a local output directory");
        return result;
    }
    const std::uint32_t n = std::clamp<std::uint32_t>(count, 1, 24);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!isFreeName(framePath(workDirectory, i))) {
            result.errorMessage = QStringLiteral("Thumbnail output already exists");
            return result;
        }
    }
    std::string error;
    bool done = false;
    try {
        VideoReader reader;
        if (!OpenVideoReader(reader, ownCopy(source), false, error)) {
            result.errorMessage = QString::fromStdString(error);
            return result;
        }
        // Decoding forward to a target stops as soon as the flag is set.
        reader.watchCancellation(&cancelled);
        const VideoPicture picture{reader.width,
                                   reader.height,
                                   reader.rotation,
                                   reader.pixel_aspect_numerator,
                                   reader.pixel_aspect_denominator,
                                   reader.stride};
        const EditTransform transform = BuildEditTransform(picture, EditOptions{}, true);
        result.durationMs = reader.duration / 10000;
        result.width = transform.width;
        result.height = transform.height;
        done = writePictures(reader, transform, picture, workDirectory, n, cancelled, result, error);
    } catch (const std::exception& failure) {
        error = failure.what()[0] != '\0' ? failure.what() : "Unexpected thumbnail failure";
    } catch (...) {
        error = "Unexpected thumbnail failure";
    }
    if (done && !cancelled.load() && result.paths.size() == qsizetype(n)) {
        result.success = true;
        return result;
    }
    result.success = false;
    result.errorMessage = QString::fromStdString(error.empty() ? std::string(kThumbnailsIncomplete) : error);
    deleteWrittenPictures(result);
    return result;
}

} // namespace vesk::video_editor
