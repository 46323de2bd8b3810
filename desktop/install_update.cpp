#include "desktop/install_update.h"

#include "core/util/files/file_safety.h"

#include <QFile>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <array>
#include <memory>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

constexpr qsizetype kHashHexLength = 64;
constexpr std::size_t kReadChunk = 65536;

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
    struct stat entry {};
    // The named entry itself must not be a link, wherever it points.
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0 || !S_ISREG(entry.st_mode)) {
        return std::nullopt;
    }
    return regularFileInside(path, *updateDirectory);
}

InstallUpdateAnswer installUpdate(const QVariant& arguments, const std::optional<QString>& updateDirectory)
{
    if (arguments.typeId() != QMetaType::QVariantMap) {
        return ChannelOutcome::failure("invalid_argument", "Expected installer arguments");
    }
    const QVariantMap map = arguments.toMap();
    const std::optional<QString> path = stringArgument(map, QStringLiteral("path"));
    const std::optional<QString> hash = stringArgument(map, QStringLiteral("installerSha256"));
    const std::optional<qint64> size = int64Argument(map, QStringLiteral("installerSizeBytes"));
    if (!path || !hash || !size || *size <= 0 || !isHexDigest(*hash)) {
        return ChannelOutcome::failure("invalid_argument", "Installer verification data is incomplete");
    }
    const std::optional<QString> canonical = verifyInstallerPath(*path, updateDirectory);
    if (!canonical) {
        return ChannelOutcome::failure("installer_rejected", "Installer path did not pass verification");
    }
    // Non-blocking, so a FIFO swapped in after the path check cannot hold the
    // window thread in open().
    const FileDescriptor file = openWithoutBlocking(*canonical, FinalLink::Refuse);
    if (!file.isOpen()) {
        return ChannelOutcome::failure("installer_rejected", "Installer could not be opened safely");
    }
    struct stat opened {};
    struct stat verified {};
    // The open file must be the one whose path was verified.
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)
        || ::lstat(QFile::encodeName(*canonical).constData(), &verified) != 0
        || opened.st_dev != verified.st_dev || opened.st_ino != verified.st_ino || opened.st_size != *size) {
        return ChannelOutcome::failure("installer_rejected", "Installer size or attributes did not pass verification");
    }
    const std::optional<QString> digest = sha256OfOpenFile(file.get());
    if (!digest || *digest != hash->toLower()) {
        return ChannelOutcome::failure("installer_rejected", "Installer integrity verification failed");
    }
    // Verified, but a Windows installer is never run on this platform.
    return ChannelOutcome::failure("installer_launch_failed", "This platform cannot run the Windows installer");
}

} // namespace vesk
