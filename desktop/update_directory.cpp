#include "desktop/update_directory.h"

#include "desktop/desktop_log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

constexpr mode_t kPrivateMode = 0700;

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }

    [[nodiscard]] int get() const noexcept { return m_fd; }
    [[nodiscard]] bool isOpen() const noexcept { return m_fd >= 0; }

private:
    int m_fd;
};

// mkdir -p with private modes for what it creates; the data home itself may
// be reached through links (it is the user's own choice).
bool ensureDataHome(const QString& path)
{
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

// Creates (0700) or opens the folder name inside parent without following a
// link in its place. Refuses a folder of another user and narrows ours.
Descriptor openPrivateChild(int parent, const char* name)
{
    if (::mkdirat(parent, name, kPrivateMode) != 0 && errno != EEXIST) {
        qCWarning(lcDesktop) << "Cannot create the update folder part" << name << ":" << std::strerror(errno);
        return Descriptor(-1);
    }
    Descriptor child(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!child.isOpen()) {
        qCWarning(lcDesktop) << "The update folder part" << name << "is not a plain folder:" << std::strerror(errno);
        return child;
    }
    struct stat info {};
    if (::fstat(child.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        qCWarning(lcDesktop) << "The update folder part" << name << "does not belong to this user";
        return Descriptor(-1);
    }
    if ((info.st_mode & 077) != 0 && ::fchmod(child.get(), kPrivateMode) != 0) {
        qCWarning(lcDesktop) << "Cannot make the update folder part" << name << "private";
        return Descriptor(-1);
    }
    return child;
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

} // namespace

std::optional<QString> updateDirectory(const QString& dataHome)
{
    const QString home =
        dataHome.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : dataHome;
    if (home.isEmpty() || !ensureDataHome(home)) {
        return std::nullopt;
    }
    Descriptor base(::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base.isOpen()) {
        return std::nullopt;
    }
    const Descriptor vesk = openPrivateChild(base.get(), "Vesk");
    if (!vesk.isOpen()) {
        return std::nullopt;
    }
    const Descriptor updates = openPrivateChild(vesk.get(), "updates");
    if (!updates.isOpen()) {
        return std::nullopt;
    }
    std::error_code error;
    const auto canonical =
        std::filesystem::weakly_canonical(std::filesystem::path(QFile::encodeName(home).toStdString()) / "Vesk" / "updates", error);
    if (error) {
        return std::nullopt;
    }
    return QFile::decodeName(QByteArray::fromStdString(canonical.string()));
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

} // namespace vesk
