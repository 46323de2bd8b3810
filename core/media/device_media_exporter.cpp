#include "core/media/device_media_exporter.h"

#include "core/media/percent_decoding.h"
#include "core/util/clock.h"
#include "core/util/files/file_safety.h"
#include "core/util/files/openable_file_types.h"
#include "engine/channel_not_implemented_error.h"
#include "engine/host_channel_names.h"
#include "engine/method_channel.h"

#include <QCoro/QCoroFuture>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <string_view>

#include <unistd.h>

namespace vesk {

struct DeviceMediaExporter::Shared {
    BinaryMessenger* messenger;
    const Clock* clock;
    RemoteMediaFiles remoteMediaFiles;
    std::function<QString()> downloadsFolder;
    std::function<bool(const QString&)> openFile;
};

namespace {

const QString kFallbackLocation = QStringLiteral("Загрузки\\Vesk");

constexpr std::array<std::u16string_view, 54> kOpenableMimeTypes{
    u"",
    u"application/octet-stream",
    u"binary/octet-stream",
    u"image/avif",
    u"image/bmp",
    u"image/gif",
    u"image/heic",
    u"image/heif",
    u"image/jpeg",
    u"image/jpg",
    u"image/png",
    u"image/tiff",
    u"image/vnd.microsoft.icon",
    u"image/webp",
    u"image/x-icon",
    u"video/3gpp",
    u"video/3gpp2",
    u"video/mp4",
    u"video/mpeg",
    u"video/ogg",
    u"video/quicktime",
    u"video/webm",
    u"video/x-m4v",
    u"video/x-matroska",
    u"video/x-ms-wmv",
    u"video/x-msvideo",
    u"audio/aac",
    u"audio/amr",
    u"audio/flac",
    u"audio/mp4",
    u"audio/mpeg",
    u"audio/ogg",
    u"audio/opus",
    u"audio/wav",
    u"audio/webm",
    u"audio/x-m4a",
    u"audio/x-ms-wma",
    u"audio/x-wav",
    u"application/pdf",
    u"text/plain",
    u"application/msword",
    u"application/vnd.ms-excel",
    u"application/vnd.ms-powerpoint",
    u"application/vnd.openxmlformats-officedocument.presentationml.presentation",
    u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    u"application/vnd.oasis.opendocument.formula",
    u"application/vnd.oasis.opendocument.graphics",
    u"application/vnd.oasis.opendocument.presentation",
    u"application/vnd.oasis.opendocument.spreadsheet",
    u"application/vnd.oasis.opendocument.text",
    u"application/epub+zip",
    u"application/fb2+zip",
    u"application/x-fictionbook+xml",
};

bool isOpenableMime(const QString& mime)
{
    const QString type = mime.section(u';', 0, 0).trimmed().toLower();
    const std::u16string_view wanted(QStringView(type).utf16(), std::size_t(type.size()));
    return std::find(kOpenableMimeTypes.begin(), kOpenableMimeTypes.end(), wanted) != kOpenableMimeTypes.end();
}

bool hasControlCharacter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 32; });
}

// The last path segment of a URI, percent-decoded; none when the text is
// no URI or its path has no segment.
std::optional<QString> lastUriSegment(const QString& text, bool skipEmpty)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    QString path = url.path(QUrl::FullyEncoded);
    if (path.startsWith(u'/')) {
        path.remove(0, 1);
    }
    if (path.isEmpty()) {
        return std::nullopt;
    }
    QStringList segments = path.split(u'/');
    if (skipEmpty) {
        segments.removeAll(QString());
        if (segments.isEmpty()) {
            return std::nullopt;
        }
    }
    return percentDecodeUtf8(segments.last());
}

QString localPathOf(const QString& uri)
{
    const QUrl url(uri, QUrl::TolerantMode);
    return url.isValid() && url.isLocalFile() ? url.toLocalFile() : uri;
}

QString lastSegment(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The fallback's copy, on a worker: each candidate name is taken by an
// exclusive create; a failed copy leaves nothing behind.
std::optional<QString> copyIntoFallbackFolder(const QString& source, const QString& downloads, const QString& safeName)
{
    const FileDescriptor input = openRegularFile(source, FinalLink::Follow);
    const std::optional<CheckedFolder> folder = exportDirectory(downloads);
    if (!input.isOpen() || !folder) {
        return std::nullopt;
    }
    const qsizetype dot = safeName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? safeName.left(dot) : safeName;
    const QString extension = dot > 0 ? safeName.mid(dot) : QString();
    for (qint64 n = 1;; ++n) {
        const QString name = n == 1 ? safeName : stem + QStringLiteral(" (") + QString::number(n) + u')' + extension;
        FileDescriptor output = createNewFile(folder->fd.get(), name, 0666);
        if (!output.isOpen()) {
            if (errno == EEXIST) {
                continue;
            }
            return std::nullopt;
        }
        if (!copyFileContents(input.get(), output.get()) || !output.close()) {
            output.reset();
            ::unlinkat(folder->fd.get(), QFile::encodeName(name).constData(), 0);
            return std::nullopt;
        }
        return folder->path + u'/' + name;
    }
}

QCoro::Task<QVariant> invokeMediaExport(BinaryMessenger* messenger, QString method, QVariantMap arguments)
{
    const MethodChannel channel(QString(host_channels::kMediaExport), messenger);
    QVariant answer = co_await channel.invokeMethod(std::move(method), std::move(arguments));
    co_return answer;
}

template <std::size_t N>
QString lookUp(const std::array<std::pair<const char16_t*, const char16_t*>, N>& table, const QString& key,
               const char16_t* fallback)
{
    for (const auto& [wanted, value] : table) {
        if (key == QStringView(wanted)) {
            return QString::fromUtf16(value);
        }
    }
    return QString::fromUtf16(fallback);
}

QString textOr(const QVariantMap& map, const QString& key, const QString& fallback)
{
    const QVariant value = map.value(key);
    return value.isValid() && !value.isNull() ? value.toString() : fallback;
}

} // namespace

AutoOpenNameCheck inspectAutoOpenName(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    QString converted = text;
    converted.replace(u'\\', u'/');
    QString name = lastSegment(converted);
    if (name.contains(u':')) {
        return {};
    }
    if (const std::optional<QString> segment = lastUriSegment(converted, false)) {
        name = *segment;
    }
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(u':') || hasControlCharacter(name)
        || name.endsWith(u'.') || name.endsWith(u' ')) {
        return {};
    }
    const QString lower = name.toLower();
    const QStringList parts = lower.split(u'.');
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        if (parts[i].isEmpty() || isBlockedInnerExtension(parts[i])) {
            return {};
        }
    }
    const qsizetype dot = lower.lastIndexOf(u'.');
    return AutoOpenNameCheck{.extension = dot >= 0 ? lower.mid(dot) : QString(), .ok = true};
}

DeviceMediaExporter::DeviceMediaExporter(Dependencies dependencies)
{
    auto shared = std::make_shared<Shared>(Shared{
        .messenger = dependencies.messenger,
        .clock = dependencies.clock ? dependencies.clock : &SystemClock::system(),
        .remoteMediaFiles = dependencies.remoteMediaFiles ? std::move(dependencies.remoteMediaFiles) : noRemoteMediaFiles(),
        .downloadsFolder = std::move(dependencies.downloadsFolder),
        .openFile = std::move(dependencies.openFile),
    });
    if (!shared->downloadsFolder) {
        shared->downloadsFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); };
    }
    if (!shared->openFile) {
        shared->openFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    }
    m_shared = std::move(shared);
}

DeviceMediaExporter::~DeviceMediaExporter() = default;

DeviceMediaExporter::RemoteMediaFiles DeviceMediaExporter::noRemoteMediaFiles()
{
    return [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
}

QString DeviceMediaExporter::mimeForName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    static const std::array<std::pair<const char16_t*, const char16_t*>, 11> kTypes{{
        {u"png", u"image/png"},
        {u"webp", u"image/webp"},
        {u"gif", u"image/gif"},
        {u"heic", u"image/heic"},
        {u"heif", u"image/heic"},
        {u"mp4", u"video/mp4"},
        {u"mov", u"video/quicktime"},
        {u"webm", u"video/webm"},
        {u"mp3", u"audio/mpeg"},
        {u"m4a", u"audio/mp4"},
        {u"pdf", u"application/pdf"},
    }};
    return lookUp(kTypes, dot >= 0 ? name.mid(dot + 1).toLower() : QString(), u"application/octet-stream");
}

QString DeviceMediaExporter::extensionForMime(const QString& mime)
{
    static const std::array<std::pair<const char16_t*, const char16_t*>, 8> kExtensions{{
        {u"image/png", u".png"},
        {u"image/webp", u".webp"},
        {u"image/gif", u".gif"},
        {u"video/mp4", u".mp4"},
        {u"video/quicktime", u".mov"},
        {u"video/webm", u".webm"},
        {u"audio/mpeg", u".mp3"},
        {u"application/pdf", u".pdf"},
    }};
    return lookUp(kExtensions, mime.trimmed().toLower(), u".bin");
}

QString DeviceMediaExporter::safeFileName(const QString& name) const
{
    QString safe = name;
    safe.replace(u'\\', u'/');
    safe = lastSegment(safe);
    for (QChar& c : safe) {
        if (c.unicode() < 32 || QStringView(u"<>:\"/\\|?*").contains(c)) {
            c = u'_';
        }
    }
    safe = safe.trimmed();
    if (safe.isEmpty()) {
        return QStringLiteral("vesk-attachment-") + QString::number(m_shared->clock->now().millis());
    }
    return safe;
}

bool DeviceMediaExporter::canOpen(const ExportedMediaFile& file)
{
    if (!isOpenableMime(file.mime)) {
        return false;
    }
    const AutoOpenNameCheck name = inspectAutoOpenName(file.name);
    if (!name.ok || !isOpenableExtension(name.extension)) {
        return false;
    }
    const AutoOpenNameCheck uri = inspectAutoOpenName(file.uri);
    if (!uri.ok) {
        return false;
    }
    if (uri.extension.isEmpty()) {
        return QUrl(file.uri, QUrl::TolerantMode).scheme().compare(u"content", Qt::CaseInsensitive) == 0;
    }
    return uri.extension == name.extension;
}

QCoro::Task<std::optional<QVariantMap>> DeviceMediaExporter::saveDesktopFallback(QString path, QString mime,
                                                                                 QString name) const
{
    const std::shared_ptr<const Shared> shared = m_shared;
    const QString downloads = shared->downloadsFolder();
    if (downloads.isEmpty()) {
        co_return std::nullopt;
    }
    const QString safe = safeFileName(name);
    QFuture<std::optional<QString>> copying = QtConcurrent::run(copyIntoFallbackFolder, path, downloads, safe);
    const std::optional<QString> target = co_await copying;
    if (!target) {
        co_return std::nullopt;
    }
    co_return QVariantMap{
        {QStringLiteral("uri"), *target},
        {QStringLiteral("name"), lastSegment(*target)},
        {QStringLiteral("mime"), mime},
        {QStringLiteral("location"), kFallbackLocation},
    };
}

QCoro::Task<std::optional<ExportedMediaFile>> DeviceMediaExporter::save(QString path, QString mime, QString name) const
{
    const DeviceMediaExporter self = *this;
    if (!QFileInfo(path).isFile()) {
        co_return std::nullopt;
    }
    QVariant answer;
    bool unserved = false;
    try {
        const QVariantMap arguments{{QStringLiteral("path"), path}, {QStringLiteral("name"), name}, {QStringLiteral("mime"), mime}};
        QCoro::Task<QVariant> saving = invokeMediaExport(self.m_shared->messenger, QStringLiteral("save"), arguments);
        answer = co_await std::move(saving);
    } catch (const ChannelNotImplementedError&) {
        unserved = true;
    }
    if (unserved) {
        QCoro::Task<std::optional<QVariantMap>> fallback = self.saveDesktopFallback(path, mime, name);
        const std::optional<QVariantMap> copied = co_await std::move(fallback);
        answer = copied ? QVariant(*copied) : QVariant();
    }
    if (answer.typeId() != QMetaType::QVariantMap) {
        co_return std::nullopt;
    }
    const QVariantMap map = answer.toMap();
    const QString uri = textOr(map, QStringLiteral("uri"), QString()).trimmed();
    if (uri.isEmpty()) {
        co_return std::nullopt;
    }
    co_return ExportedMediaFile{
        .uri = uri,
        .name = textOr(map, QStringLiteral("name"), name),
        .mime = textOr(map, QStringLiteral("mime"), mime),
        .location = textOr(map, QStringLiteral("location"), QStringLiteral("Загрузки")),
    };
}

QCoro::Task<std::optional<ExportedMediaFile>> DeviceMediaExporter::saveSource(QString source, QString name,
                                                                              QString mime) const
{
    const DeviceMediaExporter self = *this;
    const QString text = source.trimmed();
    if (text.isEmpty()) {
        co_return std::nullopt;
    }
    const QUrl url(text, QUrl::TolerantMode);
    QString file;
    if (url.isValid() && url.isLocalFile()) {
        file = url.toLocalFile();
    } else if (QFileInfo(text).isFile()) {
        file = text;
    } else {
        QCoro::Task<std::optional<QString>> fetching = self.m_shared->remoteMediaFiles(text);
        const std::optional<QString> cached = co_await std::move(fetching);
        file = cached.value_or(QString());
    }
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        co_return std::nullopt;
    }
    QString wished = name.trimmed();
    if (wished.isEmpty()) {
        wished = lastUriSegment(text, true).value_or(QString()).trimmed();
    }
    if (wished.isEmpty() || !wished.contains(u'.')) {
        wished = QStringLiteral("vesk-attachment-") + QString::number(self.m_shared->clock->now().millis())
            + extensionForMime(mime);
    }
    QString type = mime.trimmed();
    if (type.isEmpty()) {
        type = mimeForName(wished);
    }
    QCoro::Task<std::optional<ExportedMediaFile>> saving = self.save(file, type, wished);
    std::optional<ExportedMediaFile> saved = co_await std::move(saving);
    co_return saved;
}

QCoro::Task<bool> DeviceMediaExporter::open(ExportedMediaFile file) const
{
    const DeviceMediaExporter self = *this;
    if (!canOpen(file)) {
        co_return false;
    }
    bool unserved = false;
    try {
        const QVariantMap arguments{{QStringLiteral("uri"), file.uri}, {QStringLiteral("mime"), file.mime}};
        QCoro::Task<QVariant> opening = invokeMediaExport(self.m_shared->messenger, QStringLiteral("open"), arguments);
        const QVariant answer = co_await std::move(opening);
        co_return answer.typeId() == QMetaType::Bool && answer.toBool();
    } catch (const ChannelNotImplementedError&) {
        unserved = true;
    }
    if (!unserved) {
        co_return false;
    }
    // No host to check it again: only a regular file inside our export
    // folder reaches the system opener.
    try {
        const std::optional<CheckedFolder> folder = exportDirectory(self.m_shared->downloadsFolder());
        const std::optional<QString> path = folder ? regularFileInside(localPathOf(file.uri), folder->path) : std::nullopt;
        co_return path && self.m_shared->openFile(*path);
    } catch (...) {
        co_return false;
    }
}

} // namespace vesk
