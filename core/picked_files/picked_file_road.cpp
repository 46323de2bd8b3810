#include "core/picked_files/picked_file_road.h"

#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/files/file_safety.h"
#include "core/util/files/private_temporary_root.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

const QString kPrefix = QStringLiteral("tolvane-");
// Names taken one after another before the copy gives up.
constexpr int kNameAttempts = 1000;
constexpr qint64 kMaxShortVideoBytes = 1073741824;

bool isExtensionCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// ".ext" when the text after the last dot of name is 2 to 8 usable characters.
std::optional<QString> usableExtensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || dot == name.size() - 1) {
        return std::nullopt;
    }
    const QString rest = name.mid(dot + 1).toLower();
    if (rest.size() < 2 || rest.size() > 8 || !std::all_of(rest.begin(), rest.end(), isExtensionCharacter)) {
        return std::nullopt;
    }
    return u'.' + rest;
}

bool isDrivePath(const QString& path)
{
    return path.size() >= 3 && path[0].isLetter() && path[0].unicode() < 128 && path[1] == u':'
        && (path[2] == u'\\' || path[2] == u'/');
}

struct OpenedFolder {
    FileDescriptor fd;
    QString path;
};

std::optional<OpenedFolder> openTemporaryFolder(const QString& given)
{
    if (given.isEmpty()) {
        std::optional<CheckedFolder> root = openPrivateTemporaryRoot();
        if (!root) {
            return std::nullopt;
        }
        return OpenedFolder{std::move(root->fd), root->path};
    }
    FileDescriptor fd(::open(QFile::encodeName(given).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const std::optional<QString> path = fd.isOpen() ? weaklyCanonicalPath(given) : std::nullopt;
    if (!path) {
        return std::nullopt;
    }
    return OpenedFolder{std::move(fd), *path};
}

std::optional<QString> canonicalTemporaryFolder(const QString& given)
{
    if (given.isEmpty()) {
        return privateTemporaryRoot();
    }
    return weaklyCanonicalPath(given);
}

struct CopyOutcome {
    QString path;
    QString error;
};

// Copies source into a new own file in the folder; the first free name from
// micros on. A half-written copy is removed.
CopyOutcome copyIntoOwnFile(const QString& source, const QString& folder, qint64 micros, const QString& extension)
{
    FileDescriptor input = openRegularFile(source, FinalLink::Follow);
    if (!input.isOpen()) {
        return {{}, QStringLiteral("Picked file cannot be read")};
    }
    std::optional<OpenedFolder> target = openTemporaryFolder(folder);
    if (!target) {
        return {{}, QStringLiteral("Temporary folder unavailable")};
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString name = temporaryPickedFileName(micros + attempt, extension);
        FileDescriptor output = createNewFile(target->fd.get(), name, 0600);
        if (!output.isOpen()) {
            if (errno == EEXIST) {
                continue;
            }
            return {{}, QStringLiteral("Temporary copy cannot be created")};
        }
        if (!copyFileContents(input.get(), output.get()) || !output.close()) {
            ::unlinkat(target->fd.get(), QFile::encodeName(name).constData(), 0);
            return {{}, QStringLiteral("Picked file cannot be copied")};
        }
        return {target->path + u'/' + name, {}};
    }
    return {{}, QStringLiteral("No free temporary name")};
}

QCoro::Task<QString> copyToOwnFile(QString source, QString extension, PickedFileSettings settings)
{
    const Clock& clock = settings.clock ? *settings.clock : SystemClock::system();
    const qint64 micros = clock.now().micros();
    QFuture<CopyOutcome> copying = QtConcurrent::run(copyIntoOwnFile, source, settings.temporaryFolder, micros, extension);
    const CopyOutcome outcome = co_await std::move(copying);
    if (!outcome.error.isEmpty()) {
        throw StateError(outcome.error);
    }
    co_return outcome.path;
}

} // namespace

QString pickedExtension(const QString& name, const QString& fallbackExtension)
{
    const QString fallback = fallbackExtension.startsWith(u'.') ? fallbackExtension : u'.' + fallbackExtension;
    return usableExtensionOf(name).value_or(fallback);
}

bool pathHasUsableExtension(const QString& path)
{
    QString normalized = path;
    normalized.replace(u'\\', u'/');
    QString last;
    for (const QString& segment : normalized.split(u'/')) {
        if (!segment.trimmed().isEmpty()) {
            last = segment;
        }
    }
    return usableExtensionOf(last).has_value();
}

QString temporaryPickedFileName(qint64 micros, const QString& extension)
{
    return kPrefix + QString::number(micros) + extension;
}

bool isTolvaneTemporaryPath(const QString& path, const PickedFileSettings& settings)
{
    const std::optional<QString> folder = canonicalTemporaryFolder(settings.temporaryFolder);
    if (!folder || path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    // The folder is resolved, the name itself never: a link named like a
    // copy is judged where it stands.
    const std::optional<QString> parent = weaklyCanonicalPath(info.absolutePath());
    const QString name = info.fileName();
    return parent && *parent == *folder && name.startsWith(kPrefix) && !name.contains(u'\\');
}

QCoro::Task<QString> materializePickedFile(PickedFile file, QString fallbackExtension, bool copyExisting,
                                           PickedFileSettings settings)
{
    QString path = file.path.trimmed();
    const bool drive = isDrivePath(path);
    const QUrl uri(path, QUrl::StrictMode);
    const bool parsed = uri.isValid();
    if (parsed && uri.scheme() == u"file") {
        path = uri.toLocalFile();
    }
    if (!drive && parsed && !uri.scheme().isEmpty() && uri.scheme() != u"file") {
        // A handle of another kind saves itself; on this desktop that is a
        // copy of what its path names, which fails for anything but a file.
        auto saving = copyToOwnFile(path, pickedExtension(file.name(), fallbackExtension), settings);
        co_return co_await std::move(saving);
    }
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isFile()) {
        if (!copyExisting && pathHasUsableExtension(path)) {
            co_return path;
        }
        const QString source = pathHasUsableExtension(path) ? path : file.name();
        auto copying = copyToOwnFile(path, pickedExtension(source, fallbackExtension), settings);
        co_return co_await std::move(copying);
    }
    auto saving = copyToOwnFile(file.path, pickedExtension(file.name(), fallbackExtension), settings);
    co_return co_await std::move(saving);
}

QCoro::Task<QStringList> materializePickedFiles(QList<PickedFile> files, QString fallbackExtension,
                                                PickedFileSettings settings)
{
    QStringList paths;
    std::exception_ptr failure;
    for (const PickedFile& file : files) {
        try {
            auto copying = materializePickedFile(file, fallbackExtension, true, settings);
            paths.append(co_await std::move(copying));
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    if (failure) {
        removeMaterializedPickedFiles(paths, settings);
        std::rethrow_exception(failure);
    }
    co_return paths;
}

void removeMaterializedPickedFiles(const QStringList& paths, const PickedFileSettings& settings)
{
    std::optional<OpenedFolder> folder;
    for (const QString& given : paths) {
        const QString path = given.trimmed();
        if (path.isEmpty() || !isTolvaneTemporaryPath(path, settings)) {
            continue;
        }
        if (!folder) {
            folder = openTemporaryFolder(settings.temporaryFolder);
            if (!folder) {
                return;
            }
        }
        // By name inside the checked folder, so a path cannot lead elsewhere.
        ::unlinkat(folder->fd.get(), QFile::encodeName(QFileInfo(path).fileName()).constData(), 0);
    }
}

std::optional<QString> validateShortVideoFile(const QString& path)
{
    const QString unreadable = QStringLiteral("Не удалось открыть выбранный файл.");
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return unreadable;
    }
    if (info.st_size < 1) {
        return QStringLiteral("Выбранное видео пустое.");
    }
    if (info.st_size > kMaxShortVideoBytes) {
        return QStringLiteral("Видео слишком большое. Максимум 1 ГБ.");
    }
    const QString lower = path.toLower();
    for (const char* ending : {".mp4", ".m4v", ".mov", ".webm"}) {
        if (lower.endsWith(QLatin1String(ending))) {
            return std::nullopt;
        }
    }
    return QStringLiteral("Нужен MP4, MOV или WebM.");
}

} // namespace vesk
