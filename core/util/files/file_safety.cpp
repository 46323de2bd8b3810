#include "core/util/files/file_safety.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void setReason(QString* reason, const QString& text)
{
    if (reason) {
        *reason = text;
    }
}

bool isOneComponent(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(u'\0'));
}

std::vector<std::filesystem::path> components(const QString& path)
{
    std::vector<std::filesystem::path> parts;
    for (const auto& part : std::filesystem::path(QFile::encodeName(path).toStdString())) {
        // "a/b/" ends with an empty name; it is the same folder.
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// Paths cross channels and reach Qt as text: bytes that are no UTF-8 would
// come back as another path.
std::optional<QString> textPath(const QByteArray& bytes)
{
    QString text = QFile::decodeName(bytes);
    if (QFile::encodeName(text) != bytes) {
        return std::nullopt;
    }
    return text;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// read()/write() in chunks; for file systems without copy_file_range.
bool copyByReading(int source, int target, const std::atomic<bool>* cancel)
{
    constexpr std::size_t kChunk = 1 << 20;
    const auto buffer = std::make_unique<char[]>(kChunk);
    for (;;) {
        if (cancel && cancel->load()) {
            errno = ECANCELED;
            return false;
        }
        const ssize_t got = ::read(source, buffer.get(), kChunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!writeAll(target, buffer.get(), std::size_t(got))) {
            return false;
        }
    }
}

} // namespace

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

void FileDescriptor::reset(int fd) noexcept
{
    if (m_fd >= 0) {
        const int saved = errno;
        ::close(m_fd);
        errno = saved;
    }
    m_fd = fd;
}

bool FileDescriptor::close() noexcept
{
    if (m_fd < 0) {
        return true;
    }
    const int fd = std::exchange(m_fd, -1);
    return ::close(fd) == 0;
}

FileDescriptor openOwnChildFolder(int parent, const QString& name, const FolderRules& rules, QString* reason)
{
    if (!isOneComponent(name)) {
        setReason(reason, QStringLiteral("not a single folder name"));
        return {};
    }
    const QByteArray native = QFile::encodeName(name);
    if (::mkdirat(parent, native.constData(), rules.createMode) != 0 && (errno != EEXIST || rules.mustBeNew)) {
        setReason(reason, systemReason(errno));
        return {};
    }
    FileDescriptor child(::openat(parent, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!child.isOpen()) {
        // A link in its place gives ELOOP, a file ENOTDIR.
        setReason(reason, errno == ELOOP ? QStringLiteral("a symbolic link stands in its place") : systemReason(errno));
        return {};
    }
    struct stat info {};
    if (::fstat(child.get(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        setReason(reason, QStringLiteral("not a folder"));
        return {};
    }
    if (info.st_uid != ::geteuid()) {
        setReason(reason, QStringLiteral("the folder belongs to another user"));
        return {};
    }
    if (rules.ownerOnly && (info.st_mode & 077) != 0 && ::fchmod(child.get(), 0700) != 0) {
        setReason(reason, systemReason(errno));
        return {};
    }
    return child;
}

std::optional<CheckedFolder> openOwnFolderChain(const QString& base, const QStringList& chain, const FolderRules& rules,
                                                QString* reason)
{
    if (base.isEmpty() || !QDir().mkpath(base)) {
        setReason(reason, QStringLiteral("cannot create ") + base);
        return std::nullopt;
    }
    FileDescriptor folder(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) {
        setReason(reason, systemReason(errno));
        return std::nullopt;
    }
    const std::optional<QString> basePath = pathOfDescriptor(folder.get());
    if (!basePath) {
        setReason(reason, QStringLiteral("cannot resolve ") + base);
        return std::nullopt;
    }
    QString expected = *basePath;
    for (const QString& name : chain) {
        FileDescriptor child = openOwnChildFolder(folder.get(), name, rules, reason);
        if (!child.isOpen()) {
            return std::nullopt;
        }
        folder = std::move(child);
        expected += (expected.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name;
    }
    // What was opened must be what the path names now (no rename or mount
    // swapped a folder underneath while the chain was walked).
    const std::optional<QString> path = pathOfDescriptor(folder.get());
    if (!path || *path != expected) {
        setReason(reason, QStringLiteral("the folder moved while it was checked"));
        return std::nullopt;
    }
    return CheckedFolder{.fd = std::move(folder), .path = *path};
}

std::optional<QString> pathOfDescriptor(int fd)
{
    if (fd < 0) {
        return std::nullopt;
    }
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    std::array<char, PATH_MAX + 1> buffer{};
    const ssize_t length = ::readlink(link.constData(), buffer.data(), PATH_MAX);
    if (length <= 0 || buffer[0] != '/') {
        return std::nullopt;
    }
    const QByteArray target(buffer.data(), length);
    // A removed file reads back as "… (deleted)", which is no path.
    if (target.endsWith(" (deleted)")) {
        return std::nullopt;
    }
    return textPath(target);
}

std::optional<QString> weaklyCanonicalPath(const QString& path)
{
    if (path.isEmpty()) {
        return std::nullopt;
    }
    std::error_code error;
    const std::filesystem::path canonical
        = std::filesystem::weakly_canonical(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error || canonical.empty()) {
        return std::nullopt;
    }
    return textPath(QByteArray::fromStdString(canonical.string()));
}

bool isStrictlyInside(const QString& candidate, const QString& base)
{
    const auto candidateParts = components(candidate);
    const auto baseParts = components(base);
    if (baseParts.empty() || candidateParts.size() <= baseParts.size()) {
        return false;
    }
    for (std::size_t i = 0; i < baseParts.size(); ++i) {
        if (candidateParts[i] != baseParts[i]) {
            return false;
        }
    }
    return true;
}

FileDescriptor openWithoutBlocking(const QString& path, FinalLink links)
{
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == FinalLink::Refuse) {
        flags |= O_NOFOLLOW;
    }
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), flags));
    if (!fd.isOpen()) {
        return fd;
    }
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        return {};
    }
    return fd;
}

FileDescriptor openRegularFile(const QString& path, FinalLink links, struct stat* info)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return {};
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat named {};
    const int looked = links == FinalLink::Refuse ? ::lstat(native.constData(), &named) : ::stat(native.constData(), &named);
    if (looked != 0) {
        return {};
    }
    if (!S_ISREG(named.st_mode)) {
        errno = S_ISDIR(named.st_mode) ? EISDIR : EINVAL;
        return {};
    }
    FileDescriptor fd = openWithoutBlocking(path, links);
    if (!fd.isOpen()) {
        return fd;
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || !sameFile(opened, named)) {
        errno = EINVAL;
        return {};
    }
    if (info) {
        *info = opened;
    }
    return fd;
}

FileDescriptor createNewFile(int folder, const QString& name, mode_t mode)
{
    if (!isOneComponent(name)) {
        errno = EINVAL;
        return {};
    }
    return FileDescriptor(::openat(folder, QFile::encodeName(name).constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
}

bool entryExists(int folder, const QString& name)
{
    struct stat info {};
    return ::fstatat(folder, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

bool copyFileContents(int source, int target, const std::atomic<bool>* cancel)
{
    if (::lseek(source, 0, SEEK_SET) != 0) {
        return false;
    }
    // In the kernel where the file systems allow it; 64 MiB steps keep a
    // cancel prompt.
    constexpr std::size_t kStep = std::size_t(64) << 20;
    for (;;) {
        if (cancel && cancel->load()) {
            errno = ECANCELED;
            return false;
        }
        const ssize_t copied = ::copy_file_range(source, nullptr, target, nullptr, kStep, 0);
        if (copied == 0) {
            return true;
        }
        if (copied > 0) {
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
            // Nothing was written by the failed call; go on from where the
            // descriptors stand.
            return copyByReading(source, target, cancel);
        }
        return false;
    }
}

std::optional<QString> regularFileInside(const QString& path, const QString& base)
{
    const std::optional<QString> canonical = weaklyCanonicalPath(path);
    if (!canonical || !isStrictlyInside(*canonical, base)) {
        return std::nullopt;
    }
    struct stat info {};
    if (::lstat(QFile::encodeName(*canonical).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return canonical;
}

} // namespace vesk
