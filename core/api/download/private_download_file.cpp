#include "core/api/download/private_download_file.h"

#include "core/util/clock.h"
#include "core/util/errors.h"

#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesk {

namespace {

constexpr int kNameAttempts = 32;

// An existing folder of ours that nobody else may enter.
bool privateFolderOf(const QString& path, bool mayFixMode)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        return false;
    }
    if ((info.st_mode & 077) == 0) {
        return true;
    }
    return mayFixMode && ::chmod(native.constData(), S_IRWXU) == 0;
}

bool ensureFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        return false;
    }
    return privateFolderOf(path, true);
}

QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime) || !privateFolderOf(runtime, false)) {
        return {};
    }
    const QString folder = QDir::cleanPath(runtime) + QStringLiteral("/vesk-downloads");
    return ensureFolder(folder) ? folder : QString();
}

QString dataFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data)) {
        return {};
    }
    const QString folder = QDir::cleanPath(data) + QStringLiteral("/downloads");
    return ensureFolder(folder) ? folder : QString();
}

} // namespace

QString privateDownloadFolder()
{
    QString folder = runtimeFolder();
    if (folder.isEmpty()) {
        folder = dataFolder();
    }
    if (folder.isEmpty()) {
        throw StateError(QStringLiteral("No private folder for temporary downloads"));
    }
    return folder;
}

PrivateDownloadFile createPrivateDownloadFile(const Clock& clock)
{
    const QString folder = privateDownloadFolder();
    qint64 micros = clock.now().micros();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt, ++micros) {
        const QString path
            = folder + QStringLiteral("/vesk-download-") + QString::number(micros) + QStringLiteral(".bin");
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw StateError(QStringLiteral("Temporary download file could not be created: ")
                             + QString::fromLocal8Bit(std::strerror(errno)));
        }
        auto file = std::make_unique<QFile>();
        if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            throw StateError(QStringLiteral("Temporary download file could not be opened"));
        }
        return {path, std::move(file)};
    }
    throw StateError(QStringLiteral("No free name for a temporary download file"));
}

} // namespace vesk
