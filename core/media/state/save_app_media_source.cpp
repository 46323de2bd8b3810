#include "core/media/state/save_app_media_source.h"

#include "core/api/download/private_download_file.h"
#include "core/media/content_media_routes.h"
#include "core/media/state/account_content_media_lease.h"
#include "core/state/app_state.h"
#include "core/util/clock.h"
#include "core/util/errors.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <array>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace media_export {

namespace {

struct MimeExtension {
    QLatin1StringView mime;
    QLatin1StringView extension;
};

constexpr std::array kExtensions{
    MimeExtension{QLatin1StringView("image/avif"), QLatin1StringView("avif")},
    MimeExtension{QLatin1StringView("image/bmp"), QLatin1StringView("bmp")},
    MimeExtension{QLatin1StringView("image/gif"), QLatin1StringView("gif")},
    MimeExtension{QLatin1StringView("image/heic"), QLatin1StringView("heic")},
    MimeExtension{QLatin1StringView("image/heif"), QLatin1StringView("heif")},
    MimeExtension{QLatin1StringView("image/jpeg"), QLatin1StringView("jpg")},
    MimeExtension{QLatin1StringView("image/png"), QLatin1StringView("png")},
    MimeExtension{QLatin1StringView("image/tiff"), QLatin1StringView("tiff")},
    MimeExtension{QLatin1StringView("image/webp"), QLatin1StringView("webp")},
    MimeExtension{QLatin1StringView("video/mp4"), QLatin1StringView("mp4")},
    MimeExtension{QLatin1StringView("video/quicktime"), QLatin1StringView("mov")},
    MimeExtension{QLatin1StringView("video/webm"), QLatin1StringView("webm")},
    MimeExtension{QLatin1StringView("video/x-matroska"), QLatin1StringView("mkv")},
};

[[noreturn]] void fail(const char* code)
{
    throw StateError(QString::fromLatin1(code));
}

// A folder only this user can enter, with a random name nobody could have
// prepared, and in it the one file, made without following any link.
class ExportFolder {
public:
    explicit ExportFolder(const QString& parent)
    {
        QByteArray pattern = QFile::encodeName(QDir(parent).filePath(QString(kFolderPrefix) + u"XXXXXX"_qs));
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw StateError(QStringLiteral("media_export_folder_unavailable"));
        }
        m_path = QFile::decodeName(pattern);
    }
    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;
    ~ExportFolder()
    {
        closeFile();
        QDir(m_path).removeRecursively();
    }

    void createFile(const QString& extension)
    {
        m_file = QDir(m_path).filePath(u"content."_qs + extension);
        m_fd = ::open(QFile::encodeName(m_file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            throw StateError(QStringLiteral("media_export_folder_unavailable"));
        }
    }

    // Every byte, or a failure.
    void write(const QByteArray& chunk)
    {
        const char* data = chunk.constData();
        qsizetype left = chunk.size();
        while (left > 0) {
            const ssize_t written = ::write(m_fd, data, static_cast<size_t>(left));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                throw StateError(QStringLiteral("media_export_write_failed"));
            }
            data += written;
            left -= written;
        }
    }

    void closeFile()
    {
        if (m_fd >= 0) {
            ::close(std::exchange(m_fd, -1));
        }
    }

    [[nodiscard]] const QString& file() const { return m_file; }

private:
    QString m_path;
    QString m_file;
    int m_fd = -1;
};

} // namespace

QString extensionFor(const QString& mime)
{
    for (const MimeExtension& entry : kExtensions) {
        if (entry.mime == mime) {
            return QString(entry.extension);
        }
    }
    return {};
}

QString responseMime(const ContentMediaResponse& response, const QString& callerMime)
{
    QString mime = mediaContentTypeEssence(response.contentType);
    if (mime == u"application/octet-stream" && callerMime.trimmed().toLower() == u"video/mp4") {
        mime = QStringLiteral("video/mp4");
    }
    return mime;
}

QString savedName(const QString& name, const QString& mime, const QString& extension, const Clock& clock)
{
    static const QRegularExpression finalExtension(QStringLiteral("\\.[A-Za-z0-9]+$"));
    QString stem = name.trimmed();
    stem.remove(finalExtension);
    if (stem.isEmpty()) {
        stem = mime.startsWith(u"video/") ? QStringLiteral("vesk-video")
                                           : QStringLiteral("vesk-photo-%1").arg(clock.now().millis());
    }
    return stem + u'.' + extension;
}

QCoro::Task<std::optional<ExportedMediaFile>> saveResponse(const ContentMediaLease& lease,
                                                           ContentMediaResponse& response,
                                                           const DeviceMediaExporter& exporter, QString mime,
                                                           QString name, const Clock& clock, QString parentFolder)
{
    const QString type = responseMime(response, mime);
    const QString extension = extensionFor(type);
    const qint64 declared = response.contentLength;
    if (response.statusCode != 200 || extension.isEmpty() || declared == 0 || declared > kMaxBytes) {
        fail("media_export_unavailable");
    }
    if (!response.body) {
        fail("media_export_incomplete");
    }
    ExportFolder folder(parentFolder.isEmpty() ? privateDownloadFolder() : parentFolder);
    folder.createFile(extension);
    qint64 received = 0;
    while (true) {
        auto reading = response.body->next();
        const std::optional<QByteArray> chunk = co_await std::move(reading);
        if (!chunk) {
            break;
        }
        received += chunk->size();
        if (lease.isClosed() || !lease.isCurrent() || received > kMaxBytes || (declared >= 0 && received > declared)) {
            if (response.cancel) {
                response.cancel();
            }
            fail("media_export_cancelled");
        }
        folder.write(*chunk);
    }
    folder.closeFile();
    if (lease.isClosed() || !lease.isCurrent() || received == 0 || (declared >= 0 && received != declared)) {
        fail("media_export_incomplete");
    }
    auto saving = exporter.save(folder.file(), type, savedName(name, type, extension, clock));
    co_return co_await std::move(saving);
}

} // namespace media_export

QCoro::Task<std::optional<ExportedMediaFile>> saveAppMediaSource(AppState* state, const DeviceMediaExporter& exporter,
                                                                 QString source, QString mime, QString name)
{
    const QString original = imageRenditionSource(source, {.original = true});
    const QUrl uri(original.trimmed(), QUrl::StrictMode);
    if (!uri.isValid() || !isScopedContentMediaUri(uri)) {
        auto saving = exporter.saveSource(source, name, mime);
        co_return co_await std::move(saving);
    }
    if (state == nullptr) {
        throw StateError(QStringLiteral("Missing media account scope"));
    }
    AccountContentMediaLease lease(*state);
    std::optional<ExportedMediaFile> result;
    std::exception_ptr error;
    ContentMediaLease::Response response;
    try {
        auto opening = lease.open(uri);
        response = co_await std::move(opening);
        auto saving = media_export::saveResponse(lease, *response, exporter, mime, name, state->clock());
        result = co_await std::move(saving);
    } catch (...) {
        error = std::current_exception();
    }
    if (response) {
        lease.release(response);
    }
    lease.close();
    if (error) {
        std::rethrow_exception(error);
    }
    co_return result;
}

} // namespace vesk
