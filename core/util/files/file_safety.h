#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <optional>
#include <utility>

#include <sys/types.h>

struct stat;

// Deciding about files without being led astray: folders opened without
// following a link in their place and checked to be ours, regular files
// opened so that a FIFO or device is never waited on, files created only
// when new, and paths compared as canonical components. Host and
// application share these rules, so every place that writes or opens a file
// for the user refuses the same things.
namespace vesk {

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset(std::exchange(other.m_fd, -1));
        }
        return *this;
    }

    [[nodiscard]] int get() const noexcept { return m_fd; }
    [[nodiscard]] bool isOpen() const noexcept { return m_fd >= 0; }
    // Closes the descriptor held (keeping errno) and takes fd.
    void reset(int fd = -1) noexcept;
    // Closes now; false when close() reported an error (a lost write on
    // some file systems).
    [[nodiscard]] bool close() noexcept;

private:
    int m_fd = -1;
};

// An open folder and the canonical path it had when it was checked.
struct CheckedFolder {
    FileDescriptor fd;
    QString path;
};

// How a folder of ours is made and kept.
struct FolderRules {
    // Mode of a folder made here, before the umask.
    mode_t createMode = 0700;
    // A folder of ours that others may enter is narrowed to 0700.
    bool ownerOnly = true;
    // The folder must not exist yet (EEXIST otherwise).
    bool mustBeNew = false;
};

// Opens the folder `name` (one path component) inside `parent`, creating it
// when missing. Refused (invalid, with `reason` set) when `name` is not one
// component, when a link, a file or anything but a folder stands in its
// place, or when the folder belongs to another user. A link is never
// followed, so nothing is created or changed through it.
[[nodiscard]] FileDescriptor openOwnChildFolder(int parent, const QString& name, const FolderRules& rules,
                                                QString* reason = nullptr);

// `base` (created when missing; links in it are followed, since that part is
// the user's own choice), then each of `chain` through openOwnChildFolder.
// The answer's path is canonical and names the folder that was checked.
[[nodiscard]] std::optional<CheckedFolder> openOwnFolderChain(const QString& base, const QStringList& chain,
                                                              const FolderRules& rules, QString* reason = nullptr);

// The canonical path of what an open descriptor names (/proc/self/fd/N);
// none for a removed file and for a path that is no UTF-8 (as every path
// that crosses a channel must be).
[[nodiscard]] std::optional<QString> pathOfDescriptor(int fd);

// The weakly canonical form of an absolute or relative path: links of the
// existing part resolved, "." and ".." removed. None for an empty path,
// when the existing part cannot be resolved, or when it resolves to bytes
// that are no UTF-8.
[[nodiscard]] std::optional<QString> weaklyCanonicalPath(const QString& path);

// True when candidate lies below base, component by component. Both are
// expected weakly canonical; letters compare case-sensitively (Linux paths),
// and a path is never inside itself.
[[nodiscard]] bool isStrictlyInside(const QString& candidate, const QString& base);

// Whether the last component of a path may be a link.
enum class FinalLink { Follow, Refuse };

// Opens a path for reading without ever blocking in open(): O_NONBLOCK, so a
// FIFO without a writer answers at once (the descriptor is made blocking
// again afterwards), O_NOCTTY and O_CLOEXEC, and O_NOFOLLOW when links are
// refused. Invalid with errno set when open() fails.
[[nodiscard]] FileDescriptor openWithoutBlocking(const QString& path, FinalLink links);

// Opens an existing regular file for reading: the path must name a regular
// file before anything is opened (a device is never opened), and the open
// descriptor must show that same file. `info` receives its fstat.
[[nodiscard]] FileDescriptor openRegularFile(const QString& path, FinalLink links, struct stat* info = nullptr);

// Creates `name` in `folder` for writing, only when nothing of that name
// exists (O_EXCL, never through a link). Invalid with errno set otherwise.
[[nodiscard]] FileDescriptor createNewFile(int folder, const QString& name, mode_t mode);

// Whether anything (file, folder, link, even a dangling one) has that name
// in folder.
[[nodiscard]] bool entryExists(int folder, const QString& name);

// Writes all of data to fd, going on after short writes and EINTR. False
// with errno set when a write fails.
[[nodiscard]] bool writeAll(int fd, const char* data, std::size_t size);

// Copies all of source, from its start, to target. False with errno set on
// a read or write error, or (ECANCELED) when cancel became true.
[[nodiscard]] bool copyFileContents(int source, int target, const std::atomic<bool>* cancel = nullptr);

// The canonical path of an existing regular file strictly inside base
// (links followed to get there, the file itself then no link), or none.
[[nodiscard]] std::optional<QString> regularFileInside(const QString& path, const QString& base);

} // namespace vesk
