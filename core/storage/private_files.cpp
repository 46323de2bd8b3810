#include "core/storage/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesk {
namespace {

constexpr QFileDevice::Permissions kOwnerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString osError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(QFileDevice& file, QByteArrayView bytes)
{
    return file.write(bytes.data(), bytes.size()) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
}

} // namespace

bool syncFolderOf(const QString& path, QString* error)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot open the folder to sync it: ") + osError();
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced) {
        *error = QStringLiteral("cannot sync the folder: ") + osError();
    }
    ::close(fd);
    return synced;
}

bool ensurePrivateFolder(const QString& folder, QString* error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create the folder");
        return false;
    }
    if (::chmod(QFile::encodeName(folder).constData(), S_IRWXU) != 0) {
        *error = QStringLiteral("cannot make the folder private: ") + osError();
        return false;
    }
    return true;
}

bool writeFileAtomically(const QString& path, QByteArrayView bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (!file.setPermissions(kOwnerReadWrite) || !writeAll(file, bytes)) {
        *error = file.errorString().isEmpty() ? osError() : file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return syncFolderOf(path, error);
}

bool writeFileDurably(const QString& path, QByteArrayView bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.setPermissions(kOwnerReadWrite)
        || !writeAll(file, bytes)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace vesk
