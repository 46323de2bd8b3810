#include "desktop/install_update.h"

#include "desktop/update_directory.h"

#include <QRegularExpression>

#include <openssl/evp.h>

#include <array>
#include <filesystem>
#include <memory>
#include <system_error>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

constexpr qsizetype kHashHexLength = 64;
constexpr std::size_t kReadChunk = 65536;

[[nodiscard]] InstallUpdateAnswer failure(const char* code, const char* message)
{
    return InstallUpdateAnswer{.code = QString::fromLatin1(code), .message = QString::fromLatin1(message), .value = {}};
}

[[nodiscard]] std::optional<QString> stringArgument(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.cend() || it->typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return it->toString();
}

[[nodiscard]] std::optional<qint64> int64Argument(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.cend()) {
        return std::nullopt;
    }
    if (it->typeId() == QMetaType::LongLong) {
        return it->toLongLong();
    }
    if (it->typeId() == QMetaType::Int) {
        return qint64(it->toInt());
    }
    return std::nullopt;
}

[[nodiscard]] bool isHexDigest(const QString& text)
{
    if (text.size() != kHashHexLength) {
        return false;
    }
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'))) {
            return false;
        }
    }
    return true;
}

[[nodiscard]] bool isInstallerName(QStringView name)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("vesk-[0-9]+\\.[0-9]+\\.[0-9]+\\+[0-9]+-windows-x64-setup\\.exe")));
    return pattern.match(name).hasMatch();
}

// Closes the descriptor on every path out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

struct DigestDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

} // namespace

std::optional<QString> sha256OfOpenFile(int fd)
{
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        return std::nullopt;
    }
    const std::unique_ptr<EVP_MD_CTX, DigestDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        return std::nullopt;
    }
    std::array<unsigned char, kReadChunk> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        if (EVP_DigestUpdate(ctx.get(), buffer.data(), std::size_t(got)) != 1) {
            return std::nullopt;
        }
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != 32) {
        return std::nullopt;
    }
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(length)).toHex());
}

std::optional<QString> verifyInstallerPath(const QString& path, const std::optional<QString>& updateDirectory)
{
    if (!updateDirectory || updateDirectory->isEmpty() || path.isEmpty() || !path.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (!isInstallerName(QStringView(path).mid(slash + 1))) {
        return std::nullopt;
    }
    const QByteArray given = path.toUtf8();
    struct stat entry {};
    // The named entry itself must not be a link, wherever it points.
    if (::lstat(given.constData(), &entry) != 0 || !S_ISREG(entry.st_mode)) {
        return std::nullopt;
    }
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::path(given.toStdString()), error);
    if (error) {
        return std::nullopt;
    }
    const QString canonicalText = QString::fromStdString(canonical.string());
    struct stat target {};
    if (::lstat(canonical.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) {
        return std::nullopt;
    }
    if (!isStrictlyInside(canonicalText, *updateDirectory)) {
        return std::nullopt;
    }
    return canonicalText;
}

InstallUpdateAnswer installUpdate(const QVariant& arguments, const std::optional<QString>& updateDirectory)
{
    if (arguments.typeId() != QMetaType::QVariantMap) {
        return failure("invalid_argument", "Expected installer arguments");
    }
    const QVariantMap map = arguments.toMap();
    const std::optional<QString> path = stringArgument(map, QStringLiteral("path"));
    const std::optional<QString> hash = stringArgument(map, QStringLiteral("installerSha256"));
    const std::optional<qint64> size = int64Argument(map, QStringLiteral("installerSizeBytes"));
    if (!path || !hash || !size || *size <= 0 || !isHexDigest(*hash)) {
        return failure("invalid_argument", "Installer verification data is incomplete");
    }
    const std::optional<QString> canonical = verifyInstallerPath(*path, updateDirectory);
    if (!canonical) {
        return failure("installer_rejected", "Installer path did not pass verification");
    }
    const QByteArray native = canonical->toUtf8();
    const FileDescriptor file(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        return failure("installer_rejected", "Installer could not be opened safely");
    }
    struct stat opened {};
    struct stat verified {};
    // The open file must be the one whose path was verified.
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || ::lstat(native.constData(), &verified) != 0
        || opened.st_dev != verified.st_dev || opened.st_ino != verified.st_ino || opened.st_size != *size) {
        return failure("installer_rejected", "Installer size or attributes did not pass verification");
    }
    const std::optional<QString> digest = sha256OfOpenFile(file.get());
    if (!digest || *digest != hash->toLower()) {
        return failure("installer_rejected", "Installer integrity verification failed");
    }
    // Verified, but a Windows installer is never run on this platform.
    return failure("installer_launch_failed", "This platform cannot run the Windows installer");
}

} // namespace vesk
