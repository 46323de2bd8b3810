#include "core/crypto/chat_plaintext_store.h"

#include "core/crypto/chat_plaintext_markers.h"

#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/storage/storage_io_error.h"
#include "core/util/async/one_shot.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

const QString kContainerName = QStringLiteral("vesk-chat-plaintext-v1");
const QString kSweepFile = QStringLiteral("sweep.json");
const QString kLeaseFile = QStringLiteral("lease.lock");
const QString kMarkerFile = QStringLiteral("owner.json");
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

QByteArray local(const QString& path) { return path.toLocal8Bit(); }

[[noreturn]] void throwUnsafeContainer(const QString& path)
{
    throw StorageIoError(QStringLiteral("Unsafe chat plaintext container"), path);
}

[[noreturn]] void throwErrno(const QString& what, const QString& path)
{
    throw StorageIoError(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)), path);
}

std::optional<struct stat> entry(const QString& path)
{
    struct stat info {};
    if (::lstat(local(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return info;
}

std::optional<QString> resolved(const QString& path)
{
    char buffer[PATH_MAX];
    if (::realpath(local(path).constData(), buffer) == nullptr) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(buffer);
}

// The path itself, no link on the way: what it resolves to is what it says.
bool isReal(const QString& path) { return resolved(path) == path; }

bool isRealFolder(const QString& path)
{
    const auto info = entry(path);
    return info && S_ISDIR(info->st_mode) && isReal(path);
}

bool isRealFile(const QString& path)
{
    const auto info = entry(path);
    return info && S_ISREG(info->st_mode) && isReal(path);
}

// Ours alone: owned by this user and closed to group and others.
bool isPrivate(const struct stat& info) { return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0; }

bool isPrivateRealFolder(const QString& path)
{
    const auto info = entry(path);
    return info && S_ISDIR(info->st_mode) && isPrivate(*info) && isReal(path);
}

QStringList listNames(const QString& folder)
{
    DIR* dir = ::opendir(local(folder).constData());
    if (dir == nullptr) {
        throwErrno(QStringLiteral("Cannot list folder"), folder);
    }
    QStringList names;
    while (const dirent* item = ::readdir(dir)) {
        const QString name = QString::fromLocal8Bit(item->d_name);
        if (name != u"." && name != u"..") {
            names.append(name);
        }
    }
    ::closedir(dir);
    return names;
}

// The cleaning passes stop silently on a folder they cannot list.
std::optional<QStringList> namesOrNone(const QString& folder)
{
    try {
        return listNames(folder);
    } catch (const StorageIoError&) {
        return std::nullopt;
    }
}

// A small regular file read without following a link; none above `limit`.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 limit)
{
    const int fd = ::open(local(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<QByteArray> result;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit) {
        QByteArray bytes(static_cast<qsizetype>(limit) + 1, Qt::Uninitialized);
        qsizetype total = 0;
        for (;;) {
            const ssize_t got = ::read(fd, bytes.data() + total, static_cast<size_t>(bytes.size() - total));
            if (got <= 0) {
                break;
            }
            total += got;
            if (total >= bytes.size()) {
                break;
            }
        }
        if (total <= limit) {
            bytes.truncate(total);
            result = bytes;
        }
    }
    ::close(fd);
    return result;
}

void writeAll(int fd, const QByteArray& bytes, const QString& path)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno(QStringLiteral("Cannot write"), path);
        }
        done += wrote;
    }
    if (::fsync(fd) != 0) {
        throwErrno(QStringLiteral("Cannot flush"), path);
    }
}

// The exclusive lock of byte 0, held by the open file description.
bool lockLease(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

void removePlaintext(const QString& folder)
{
    if (!isRealFolder(folder)) {
        return;
    }
    const std::optional<QStringList> names = namesOrNone(folder);
    for (const QString& name : names.value_or(QStringList())) {
        const QString path = folder + u'/' + name;
        if (plaintext_markers::isPlaintextFileName(name) && isRealFile(path)) {
            ::unlink(local(path).constData());
        }
    }
}

void removeEmptyNamespace(const QString& folder)
{
    const std::optional<QStringList> names = namesOrNone(folder);
    if (!names) {
        return;
    }
    for (const QString& name : *names) {
        const auto info = entry(folder + u'/' + name);
        if (!info || !S_ISREG(info->st_mode) || (name != kMarkerFile && name != kLeaseFile)) {
            return;
        }
    }
    for (const QString& name : *names) {
        ::unlink(local(folder + u'/' + name).constData());
    }
    ::rmdir(local(folder).constData());
}

std::optional<JsonObject> markerOf(const QString& folder, const QString& name)
{
    const auto bytes = readSmallFile(folder + u'/' + kMarkerFile, plaintext_markers::kMarkerFileLimit);
    if (!bytes) {
        return std::nullopt;
    }
    return plaintext_markers::readOwnerMarker(*bytes, name);
}

} // namespace

ChatPlaintextStore::ChatPlaintextStore(FolderProvider folderProvider, RandomSource& random, qint64 processId)
    : m_folderProvider(std::move(folderProvider)), m_random(random), m_processId(processId)
{
}

ChatPlaintextStore::~ChatPlaintextStore() { releaseLease(); }

QString ChatPlaintextStore::nonce() { return QString::fromLatin1(m_random.bytes(16).toHex()); }

QCoro::Task<QString> ChatPlaintextStore::container()
{
    QCoro::Task<QString> providing = m_folderProvider();
    const QString provided = co_await std::move(providing);
    const auto root = resolved(provided);
    if (!root) {
        throwErrno(QStringLiteral("Cannot resolve the temporary folder"), provided);
    }
    const QString path = *root + u'/' + kContainerName;
    if (!entry(path) && ::mkdir(local(path).constData(), 0700) != 0 && errno != EEXIST) {
        throwErrno(QStringLiteral("Cannot create folder"), path);
    }
    if (!isPrivateRealFolder(path)) {
        throwUnsafeContainer(path);
    }
    co_return path;
}

QCoro::Task<QString> ChatPlaintextStore::open()
{
    if (m_closed) {
        throw StateError(QStringLiteral("chat_plaintext_owner_closed"));
    }
    std::shared_ptr<OneShot<QString>> shot = m_ownerFuture;
    if (!shot) {
        shot = std::make_shared<OneShot<QString>>();
        m_ownerFuture = shot;
        try {
            shot->complete(co_await createOwner());
        } catch (...) {
            if (m_ownerFuture == shot) {
                m_ownerFuture.reset();
            }
            shot->fail(std::current_exception());
        }
    }
    co_return co_await shot->wait();
}

QCoro::Task<QString> ChatPlaintextStore::createOwner()
{
    const QString root = co_await container();
    const QString folder = root + QStringLiteral("/owner-") + nonce();
    if (::mkdir(local(folder).constData(), 0700) != 0) {
        if (errno == EEXIST) {
            throw StorageIoError(QStringLiteral("Chat plaintext namespace collision"), folder);
        }
        throwErrno(QStringLiteral("Cannot create folder"), folder);
    }
    const QString leasePath = folder + u'/' + kLeaseFile;
    int lease = -1;
    try {
        lease = ::open(local(leasePath).constData(), kCreateFlags, 0600);
        if (lease < 0) {
            throwErrno(QStringLiteral("Cannot open the lease"), leasePath);
        }
        if (!lockLease(lease, F_WRLCK)) {
            throwErrno(QStringLiteral("Cannot lock the lease"), leasePath);
        }
        const QString markerPath = folder + u'/' + kMarkerFile;
        const int marker = ::open(local(markerPath).constData(), kCreateFlags, 0600);
        if (marker < 0) {
            throwErrno(QStringLiteral("Cannot write the owner marker"), markerPath);
        }
        const JsonObject record{{QStringLiteral("schema"), QString::fromLatin1(plaintext_markers::kOwnerSchema)},
                                {QStringLiteral("owner"), folder.mid(root.size() + 7)},
                                {QStringLiteral("process_id"), m_processId}};
        try {
            writeAll(marker, writeJson(record), markerPath);
        } catch (...) {
            ::close(marker);
            throw;
        }
        ::close(marker);
    } catch (...) {
        if (lease >= 0) {
            ::close(lease);
        }
        removeEmptyNamespace(folder);
        throw;
    }
    m_ownerFolder = folder;
    m_leaseHandle = lease;
    co_return folder;
}

QCoro::Task<QString> ChatPlaintextStore::allocate(QString extension, QString prefix)
{
    static const QRegularExpression extensionPattern(QStringLiteral("^[a-zA-Z0-9]{0,16}$"));
    if ((prefix != u"vesk-chat-clear" && prefix != u"vesk-dm-plain") || !extensionPattern.match(extension).hasMatch()) {
        throw ArgumentError(QStringLiteral("Invalid plaintext allocation type"));
    }
    const QString folder = co_await open();
    if (m_closed) {
        throw StateError(QStringLiteral("chat_plaintext_owner_closed"));
    }
    QString path = folder + u'/' + prefix + u'-' + nonce();
    if (!extension.isEmpty()) {
        path += u'.' + extension;
    }
    co_return path;
}

std::optional<QString> ChatPlaintextStore::canonicalOwnedFile(const QString& file, bool forDeletion) const
{
    if (!m_ownerFolder || (!forDeletion && (m_closed || m_leaseHandle < 0))) {
        return std::nullopt;
    }
    const qsizetype slash = file.lastIndexOf(u'/');
    if (slash <= 0 || !plaintext_markers::isPlaintextFileName(QStringView(file).mid(slash + 1))) {
        return std::nullopt;
    }
    if (file.left(slash) != *m_ownerFolder || !isPrivateRealFolder(*m_ownerFolder) || !isRealFile(file)) {
        return std::nullopt;
    }
    return file;
}

void ChatPlaintextStore::deleteOwnedFile(const QString& file) const
{
    if (const auto owned = canonicalOwnedFile(file, true)) {
        ::unlink(local(*owned).constData());
    }
}

QCoro::Task<void> ChatPlaintextStore::clearOwned()
{
    if (const std::shared_ptr<OneShot<QString>> shot = m_ownerFuture) {
        try {
            (void)co_await shot->wait();
        } catch (...) {
            co_return;
        }
    }
    if (m_ownerFolder && !m_closed) {
        removePlaintext(*m_ownerFolder);
    }
}

void ChatPlaintextStore::releaseLease() noexcept
{
    if (m_leaseHandle >= 0) {
        lockLease(m_leaseHandle, F_UNLCK);
        ::close(m_leaseHandle);
        m_leaseHandle = -1;
    }
}

QCoro::Task<void> ChatPlaintextStore::close()
{
    if (m_closed) {
        co_return;
    }
    co_await clearOwned();
    if (m_closed) {
        co_return;
    }
    m_closed = true;
    releaseLease();
    if (m_ownerFolder) {
        removeEmptyNamespace(*m_ownerFolder);
    }
}

QStringList ChatPlaintextStore::sweepPage(const QString& root)
{
    if (const auto bytes = readSmallFile(root + u'/' + kSweepFile, plaintext_markers::kSweepFileLimit)) {
        if (const auto after = plaintext_markers::readSweepCursor(*bytes)) {
            m_sweepCursor = *after;
        }
    }
    QStringList all;
    QStringList later;
    for (const QString& name : listNames(root)) {
        const auto info = entry(root + u'/' + name);
        if (!info || !S_ISDIR(info->st_mode) || !plaintext_markers::isOwnerName(name)) {
            continue;
        }
        all.append(name);
        if (name > m_sweepCursor) {
            later.append(name);
        }
    }
    const auto firstPage = [](QStringList& names) {
        std::sort(names.begin(), names.end());
        if (names.size() > kSweepPageSize) {
            names.resize(kSweepPageSize);
        }
    };
    firstPage(all);
    firstPage(later);
    return later.isEmpty() ? all : later;
}

void ChatPlaintextStore::saveSweepCursor(const QString& root, const QString& name)
{
    m_sweepCursor = name;
    const QString temporary = root + QStringLiteral("/sweep-") + nonce() + QStringLiteral(".tmp");
    const int fd = ::open(local(temporary).constData(), kCreateFlags, 0600);
    if (fd < 0) {
        return;
    }
    const JsonObject record{{QStringLiteral("schema"), QString::fromLatin1(plaintext_markers::kSweepSchema)}, {QStringLiteral("after"), name}};
    bool saved = false;
    try {
        writeAll(fd, writeJson(record), temporary);
        saved = true;
    } catch (const StorageIoError&) {
    }
    ::close(fd);
    if (!saved || ::rename(local(temporary).constData(), local(root + u'/' + kSweepFile).constData()) != 0) {
        ::unlink(local(temporary).constData());
    }
}

QCoro::Task<void> ChatPlaintextStore::reapOrphans()
{
    const QString root = co_await container();
    const QStringList page = sweepPage(root);
    for (const QString& name : page) {
        const QString folder = root + u'/' + name;
        if (!isPrivateRealFolder(folder)) {
            continue;
        }
        const auto before = markerOf(folder, name);
        if (!before || before->value(u"process_id").toInt() == m_processId) {
            continue;
        }
        const QString leasePath = folder + u'/' + kLeaseFile;
        const auto leaseInfo = entry(leasePath);
        if (!leaseInfo || !S_ISREG(leaseInfo->st_mode)) {
            continue;
        }
        // Appending, so a living owner's lease is never truncated.
        const int lease = ::open(local(leasePath).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (lease < 0) {
            continue;
        }
        if (!lockLease(lease, F_WRLCK)) {
            // EAGAIN or EACCES: a living owner; any other errno is a file
            // system failure of this folder alone. Either way it stays.
            ::close(lease);
            continue;
        }
        const auto under = markerOf(folder, name);
        if (under && writeJson(*under) == writeJson(*before)) {
            removePlaintext(folder);
            lockLease(lease, F_UNLCK);
            ::close(lease);
            removeEmptyNamespace(folder);
        } else {
            lockLease(lease, F_UNLCK);
            ::close(lease);
        }
    }
    if (!page.isEmpty()) {
        saveSweepCursor(root, page.last());
    }
}

} // namespace vesk
