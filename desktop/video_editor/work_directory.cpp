#include "desktop/video_editor/work_directory.h"

#include "core/util/files/private_temporary_root.h"
#include "desktop/video_editor/video_editor_paths.h"

#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vesk::video_editor {
namespace {

const QLatin1StringView kWorkDirectoryPrefix{"vesk-video-editor-{"};

// Magic numbers of the network file systems (not all are in linux/magic.h).
constexpr unsigned long kNfsMagic = 0x6969;
constexpr unsigned long kSmbMagic = 0x517B;
constexpr unsigned long kCifsMagic = 0xFF534D42;
constexpr unsigned long kSmb2Magic = 0xFE534D42;

bool isNetworkFileSystem(int fd)
{
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) {
        return true; // unknown counts as remote
    }
    const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL;
    return type == kNfsMagic || type == kSmbMagic || type == kCifsMagic || type == kSmb2Magic;
}

// Removes every entry of the open directory that is not a directory; true
// when the listing ran to its end.
bool removeFilesOf(int directory)
{
    const int listing = ::fcntl(directory, F_DUPFD_CLOEXEC, 0);
    if (listing < 0) {
        return false;
    }
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return false;
    }
    bool complete = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            complete = errno == 0;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        struct stat info {};
        if (::fstatat(directory, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode)) {
            continue;
        }
        ::unlinkat(directory, entry->d_name, 0);
    }
    ::closedir(dir);
    return complete;
}

} // namespace

std::optional<VerifiedSource> openVerifiedSource(const QString& path)
{
    if (!isLocalAbsolutePath(path)) {
        return std::nullopt;
    }
    struct stat info {};
    FileDescriptor fd = openRegularFile(path, FinalLink::Refuse, &info);
    if (!fd.isOpen() || isNetworkFileSystem(fd.get())) {
        return std::nullopt;
    }
    std::optional<QString> finalPath = pathOfDescriptor(fd.get());
    if (!finalPath || !isLocalAbsolutePath(*finalPath)) {
        return std::nullopt;
    }
    return VerifiedSource{.fd = std::move(fd), .path = std::move(*finalPath)};
}

QString createWorkDirectory()
{
    const std::optional<CheckedFolder> root = openPrivateTemporaryRoot();
    if (!root || !root->path.startsWith(u'/')) {
        return {};
    }
    const QUuid id = QUuid::createUuid();
    if (id.isNull()) {
        return {};
    }
    const QString name = QStringLiteral("vesk-video-editor-") + id.toString(QUuid::WithBraces).toUpper();
    const QByteArray nativeName = QFile::encodeName(name);
    if (::mkdirat(root->fd.get(), nativeName.constData(), 0700) != 0) {
        return {}; // EEXIST included: the name must be new
    }
    const QString candidate = root->path + u'/' + name;
    const FileDescriptor made(
        ::openat(root->fd.get(), nativeName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const std::optional<QString> canonical = made.isOpen() ? pathOfDescriptor(made.get()) : std::nullopt;
    if (!canonical || !samePath(*canonical, candidate) || !samePath(parentPath(*canonical), root->path)) {
        ::unlinkat(root->fd.get(), nativeName.constData(), AT_REMOVEDIR);
        return {};
    }
    return candidate;
}

void removeWorkDirectory(const QString& path)
{
    if (!path.startsWith(u'/') || !lastComponent(path).startsWith(kWorkDirectoryPrefix)) {
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat named {};
    if (::lstat(native.constData(), &named) != 0 || !S_ISDIR(named.st_mode)) {
        return;
    }
    const std::optional<QString> canonical = weaklyCanonicalPath(path);
    if (!canonical || !samePath(*canonical, path)) {
        return;
    }
    const FileDescriptor directory(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (!directory.isOpen() || ::fstat(directory.get(), &opened) != 0 || opened.st_dev != named.st_dev
        || opened.st_ino != named.st_ino) {
        return;
    }
    if (removeFilesOf(directory.get())) {
        ::rmdir(native.constData()); // fails while a subdirectory is left
    }
}

} // namespace vesk::video_editor
