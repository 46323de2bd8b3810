#include "core/media/post_image_disk_cache.h"

#include "core/crypto/primitives/aes_gcm.h"
#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/storage/secure_store.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/serial_chain.h"
#include "core/util/clock.h"
#include "core/util/files/file_safety.h"
#include "core/util/instant.h"
#include "core/util/random_source.h"
#include "core/util/secure_bytes.h"
#include "core/util/sha256.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

namespace vesk {

namespace {

constexpr auto kFolderName = "vesk_post_images_v1";
constexpr qsizetype kNonceOffset = PostImageDiskCache::kTagLength;
constexpr qsizetype kCipherOffset = kNonceOffset + Aes256Gcm::kNonceSize;
constexpr qint64 kMinFileBytes = kCipherOffset + 1 + Aes256Gcm::kTagSize;
constexpr qint64 kMaxFileBytes = kCipherOffset + PostImageDiskCache::kMaxImageBytes + Aes256Gcm::kTagSize;

const QRegularExpression& tagPattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("\"vesk-image-[0-9a-f]{64}\"")));
    return pattern;
}

const QRegularExpression& entryPattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}\\.sealed")));
    return pattern;
}

QString folderName()
{
    return QString::fromLatin1(kFolderName);
}

QByteArray associatedData(const QString& accountKey, const QString& uri, const QString& tag)
{
    return writeJson(JsonValue(JsonArray{JsonValue(folderName()), JsonValue(accountKey), JsonValue(uri), JsonValue(tag)}));
}

// A stored key: 44 characters of standard Base64 for 32 bytes.
SecureBytes decodeKey(const QString& text)
{
    if (text.size() != 44) {
        return {};
    }
    QByteArray latin = text.toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    wipeBytes(latin);
    if (!decoded || decoded.decoded.size() != Aes256Gcm::kKeySize) {
        wipeBytes(decoded.decoded);
        return {};
    }
    SecureBytes key(QByteArrayView(decoded.decoded));
    wipeBytes(decoded.decoded);
    return key;
}

QString imageName(const QString& uri)
{
    return sha256Hex(uri) + QStringLiteral(".sealed");
}

QByteArray nativeName(const QString& name)
{
    return QFile::encodeName(name);
}

void unlinkIn(int folder, const QString& name)
{
    ::unlinkat(folder, nativeName(name).constData(), 0);
}

// What a write holds and gives back however it ends: the plaintext copy and
// key wiped, an unfinished part deleted.
struct WriteScratch {
    SecureBytes plain;
    SecureBytes key;
    std::optional<CheckedFolder> folder;
    QString partial;

    ~WriteScratch()
    {
        if (folder && !partial.isEmpty()) {
            unlinkIn(folder->fd.get(), partial);
        }
    }
};

} // namespace

struct PostImageDiskCache::Shared {
    std::shared_ptr<SecureStore> store;
    RandomSource* random = nullptr;
    const Clock* clock = nullptr;
    QString base;
    std::map<QString, std::shared_ptr<SerialChain>> jobs;
    int writesInFlight = 0;
    // Where the workers' results are posted, on the thread that made the
    // cache. Declared before the pool, whose end waits for its jobs, so it
    // outlives every job that may post to it.
    QObject replies;
    // Sealing and opening run here, not in the shared pool: that pool hands
    // a task to the thread idle the longest, so each read would start on a
    // cold thread; ours has only the threads these jobs need.
    QThreadPool workers;

    [[nodiscard]] std::optional<CheckedFolder> openAccountFolder(const QString& accountKey) const
    {
        if (base.isEmpty()) {
            return std::nullopt;
        }
        return openOwnFolderChain(base, {folderName(), sha256Hex(accountKey)}, FolderRules{});
    }

    // The account's sealed file of `uri`, a regular file and no link.
    [[nodiscard]] FileDescriptor openImageFile(const QString& accountKey, const QString& uri, struct stat* info) const
    {
        const std::optional<CheckedFolder> folder = openAccountFolder(accountKey);
        if (!folder) {
            return {};
        }
        return openRegularFile(folder->path + QLatin1Char('/') + imageName(uri), FinalLink::Refuse, info);
    }

    [[nodiscard]] qint64 nowSeconds() const { return clock->now().micros() / 1000000; }
};

namespace {

using Shared = PostImageDiskCache::Shared;

QCoro::Task<void> swallowed(std::function<QCoro::Task<void>()> job)
{
    try {
        QCoro::Task<void> running = job();
        co_await std::move(running);
    } catch (...) {
        // The queue always moves on; the job cleaned up after itself.
    }
}

QCoro::Task<void> serialize(std::shared_ptr<Shared> shared, QString accountKey, std::function<QCoro::Task<void>()> job)
{
    std::shared_ptr<SerialChain>& slot = shared->jobs[accountKey];
    if (!slot) {
        slot = std::make_shared<SerialChain>();
    }
    const std::shared_ptr<SerialChain> chain = slot;
    QCoro::Task<void> queued = chain->run([job = std::move(job)] { return swallowed(job); });
    co_await std::move(queued);
    const auto it = shared->jobs.find(accountKey);
    if (it != shared->jobs.end() && it->second == chain && chain->isIdle()) {
        shared->jobs.erase(it);
    }
}

// Newest first: a file older than a week goes, and so does every file that
// would take the running total past the folder's budget.
void trimFolder(const CheckedFolder& folder, qint64 nowSeconds)
{
    struct Entry {
        QString name;
        qint64 size;
        qint64 modified;
    };
    std::vector<Entry> entries;
    const QStringList names = QDir(folder.path).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!entryPattern().match(name).hasMatch()) {
            continue;
        }
        struct stat info {};
        if (::fstatat(folder.fd.get(), nativeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode)) {
            continue;
        }
        entries.push_back({name, qint64(info.st_size), qint64(info.st_mtim.tv_sec)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.modified > b.modified; });
    qint64 total = 0;
    for (const Entry& entry : entries) {
        if (nowSeconds - entry.modified > PostImageDiskCache::kFreshSeconds
            || total + entry.size > PostImageDiskCache::kMaxFolderBytes) {
            unlinkIn(folder.fd.get(), entry.name);
        } else {
            total += entry.size;
        }
    }
}

QCoro::Task<void> writeJob(std::shared_ptr<Shared> shared, QString accountKey, QString uri, QString tag,
                           QByteArray bytes, std::function<bool()> isCurrent)
{
    WriteScratch scratch;
    if (!isCurrent()) {
        co_return;
    }
    scratch.plain = SecureBytes(QByteArrayView(bytes));
    wipeBytes(bytes);

    const QString entry = PostImageDiskCache::keyEntry(accountKey);
    QCoro::Task<std::optional<QString>> reading = shared->store->read(entry);
    const std::optional<QString> stored = co_await std::move(reading);
    const bool fresh = !stored.has_value();
    scratch.key = fresh ? SecureBytes::random(*shared->random, Aes256Gcm::kKeySize) : decodeKey(*stored);
    if (scratch.key.size() != Aes256Gcm::kKeySize || !isCurrent()) {
        co_return;
    }
    if (fresh) {
        QByteArray raw = scratch.key.view().toByteArray();
        QByteArray encoded = raw.toBase64();
        wipeBytes(raw);
        const QString text = QString::fromLatin1(encoded);
        wipeBytes(encoded);
        QCoro::Task<void> storing = shared->store->write(entry, text);
        co_await std::move(storing);
    }

    const QByteArray nonce = shared->random->bytes(Aes256Gcm::kNonceSize);
    const QByteArray header = tag.toLatin1() + nonce;
    auto key = std::make_shared<SecureBytes>(scratch.key.copy());
    auto plain = std::make_shared<SecureBytes>(std::move(scratch.plain));
    const QByteArray aad = associatedData(accountKey, uri, tag);
    QFuture<QByteArray> sealing = QtConcurrent::run(&shared->workers, [key, plain, header, aad]() -> QByteArray {
        try {
            const Aes256Gcm::Sealed sealed =
                Aes256Gcm::seal(*key, QByteArrayView(header).sliced(kNonceOffset), plain->view(), aad);
            key->wipe();
            plain->wipe();
            return header + sealed.ciphertext + sealed.tag;
        } catch (...) {
            key->wipe();
            plain->wipe();
            return {};
        }
    });
    const QByteArray file = co_await std::move(sealing);
    if (file.isEmpty() || !isCurrent()) {
        co_return;
    }

    scratch.folder = shared->openAccountFolder(accountKey);
    if (!scratch.folder) {
        co_return;
    }
    const int folder = scratch.folder->fd.get();
    const QString name = imageName(uri);
    const QString partial = name + QStringLiteral(".partial");
    unlinkIn(folder, partial);
    FileDescriptor out = createNewFile(folder, partial, 0600);
    if (!out.isOpen()) {
        co_return;
    }
    scratch.partial = partial;
    if (!writeAll(out.get(), file.constData(), std::size_t(file.size())) || ::fsync(out.get()) != 0 || !out.close()) {
        co_return;
    }
    if (!isCurrent()) {
        co_return;
    }
    if (::renameat(folder, nativeName(partial).constData(), folder, nativeName(name).constData()) != 0) {
        co_return;
    }
    scratch.partial.clear();
    ::fsync(folder);
    trimFolder(*scratch.folder, shared->nowSeconds());
}

QCoro::Task<void> writeCounted(std::shared_ptr<Shared> shared, QString accountKey, QString uri, QString tag,
                               QByteArray bytes, std::function<bool()> isCurrent)
{
    ++shared->writesInFlight;
    std::function<QCoro::Task<void>()> job = [shared, accountKey, uri, tag, bytes, isCurrent] {
        return writeJob(shared, accountKey, uri, tag, bytes, isCurrent);
    };
    bytes = QByteArray();
    QCoro::Task<void> queued = serialize(shared, accountKey, std::move(job));
    co_await std::move(queued);
    --shared->writesInFlight;
}

struct OpenedImage {
    // Held through a pointer so that the worker's result store never shares
    // the buffer: a shared QByteArray cannot be wiped.
    std::shared_ptr<QByteArray> plain;
    bool ok = false;
};

bool readFully(int fd, char* into, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, into + done, std::size_t(length - done), offset + done);
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

// Reads the sealed file and opens it where it lies, so that the buffer read
// into becomes the bytes handed out: no second plaintext copy to wipe, and
// one large allocation per read. Runs on a worker.
OpenedImage openSealedFile(int fd, qint64 length, std::shared_ptr<SecureBytes> key, QByteArray tag, QByteArray aad)
{
    OpenedImage result;
    char header[kCipherOffset];
    const qint64 sealedLength = length - kCipherOffset;
    const qint64 plainLength = sealedLength - Aes256Gcm::kTagSize;
    auto body = std::make_shared<QByteArray>(sealedLength, Qt::Uninitialized);
    if (!readFully(fd, header, kCipherOffset, 0)
        || QByteArrayView(header, PostImageDiskCache::kTagLength) != QByteArrayView(tag)
        || !readFully(fd, body->data(), sealedLength, kCipherOffset)) {
        key->wipe();
        return result;
    }
    try {
        // Zeroes the bytes when they do not authenticate.
        Aes256Gcm::openInPlace(*key, QByteArrayView(header + kNonceOffset, Aes256Gcm::kNonceSize), body->data(),
                               plainLength, QByteArrayView(*body).last(Aes256Gcm::kTagSize), aad);
        body->resize(plainLength);
        result.plain = std::move(body);
        result.ok = true;
    } catch (...) {
        result.ok = false;
    }
    key->wipe();
    return result;
}

// Runs `work` on one of the cache's workers and resumes on the loop with
// one posted event. Awaiting a QFuture wakes the loop for its result and
// again for its end; on a loaded machine each wake-up can wait for a CPU.
QCoro::Task<OpenedImage> openOnWorker(std::shared_ptr<Shared> shared, std::function<OpenedImage()> work)
{
    OneShot<OpenedImage> done;
    QObject* replies = &shared->replies;
    shared->workers.start([work = std::move(work), done, replies]() mutable {
        OpenedImage opened;
        try {
            opened = work();
        } catch (...) {
            opened = OpenedImage{};
        }
        QMetaObject::invokeMethod(
            replies, [done, opened = std::move(opened)]() mutable { done.complete(std::move(opened)); },
            Qt::QueuedConnection);
    });
    QCoro::Task<OpenedImage> waiting = done.wait();
    co_return co_await std::move(waiting);
}

QCoro::Task<std::optional<QByteArray>> readJob(std::shared_ptr<Shared> shared, QString accountKey, QString uri,
                                               QString tag, std::function<bool()> isCurrent)
{
    if (accountKey.isEmpty() || !PostImageDiskCache::isValidatorTag(tag) || !isCurrent()) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> reading = shared->store->read(PostImageDiskCache::keyEntry(accountKey));
    const std::optional<QString> stored = co_await std::move(reading);
    if (!stored || !isCurrent()) {
        co_return std::nullopt;
    }
    auto key = std::make_shared<SecureBytes>(decodeKey(*stored));
    if (key->isEmpty()) {
        co_return std::nullopt;
    }
    struct stat info {};
    // Shared with the worker, so the descriptor outlives its reads whatever
    // becomes of this frame.
    const auto fd = std::make_shared<const FileDescriptor>(shared->openImageFile(accountKey, uri, &info));
    const qint64 length = info.st_size;
    if (!fd->isOpen() || length < kMinFileBytes || length > kMaxFileBytes || !isCurrent()) {
        co_return std::nullopt;
    }
    QCoro::Task<OpenedImage> opening = openOnWorker(
        shared, [fd, length, key, latinTag = tag.toLatin1(), aad = associatedData(accountKey, uri, tag)] {
            return openSealedFile(fd->get(), length, key, latinTag, aad);
        });
    OpenedImage opened = co_await std::move(opening);
    if (!opened.ok) {
        co_return std::nullopt;
    }
    if (!isCurrent()) {
        wipeBytes(*opened.plain);
        co_return std::nullopt;
    }
    // Keeps images that are still read from the trim.
    ::futimens(fd->get(), nullptr);
    co_return std::move(*opened.plain);
}

QCoro::Task<void> removeJob(std::shared_ptr<Shared> shared, QString accountKey, QString uri)
{
    if (const std::optional<CheckedFolder> folder = shared->openAccountFolder(accountKey)) {
        unlinkIn(folder->fd.get(), imageName(uri));
    }
    co_return;
}

QCoro::Task<void> clearJob(std::shared_ptr<Shared> shared, QString accountKey)
{
    QCoro::Task<void> removing = shared->store->remove(PostImageDiskCache::keyEntry(accountKey));
    co_await std::move(removing);
    if (const std::optional<CheckedFolder> folder = shared->openAccountFolder(accountKey)) {
        QDir(folder->path).removeRecursively();
    }
}

} // namespace

PostImageDiskCache::PostImageDiskCache(Options options) : m_shared(std::make_shared<Shared>())
{
    m_shared->store = std::move(options.store);
    m_shared->random = options.random ? options.random : &SecureRandom::secure();
    m_shared->clock = options.clock ? options.clock : &SystemClock::system();
    m_shared->workers.setMaxThreadCount(2);
    m_shared->base = options.base.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                            : options.base;
}

PostImageDiskCache::~PostImageDiskCache() = default;

bool PostImageDiskCache::isValidatorTag(const QString& tag)
{
    return tag.size() == kTagLength && tagPattern().match(tag).hasMatch();
}

QString PostImageDiskCache::accountFolder(const QString& accountKey) const
{
    return m_shared->base + QLatin1Char('/') + folderName() + QLatin1Char('/') + sha256Hex(accountKey);
}

QString PostImageDiskCache::imagePath(const QString& accountKey, const QString& uri) const
{
    return accountFolder(accountKey) + QLatin1Char('/') + imageName(uri);
}

QString PostImageDiskCache::keyEntry(const QString& accountKey)
{
    return folderName() + QLatin1Char(':') + sha256Hex(accountKey);
}

int PostImageDiskCache::writesInFlight() const
{
    return m_shared->writesInFlight;
}

std::optional<QString> PostImageDiskCache::validator(const QString& accountKey, const QString& uri) const
{
    if (accountKey.isEmpty()) {
        return std::nullopt;
    }
    struct stat info {};
    const FileDescriptor fd = m_shared->openImageFile(accountKey, uri, &info);
    if (!fd.isOpen() || info.st_size < kMinFileBytes || info.st_size > kMaxFileBytes
        || m_shared->nowSeconds() - qint64(info.st_mtim.tv_sec) > kFreshSeconds) {
        return std::nullopt;
    }
    char head[kTagLength];
    if (::pread(fd.get(), head, sizeof head, 0) != ssize_t(sizeof head)) {
        return std::nullopt;
    }
    for (const char c : head) {
        if (static_cast<unsigned char>(c) > 0x7f) {
            return std::nullopt;
        }
    }
    const QString tag = QString::fromLatin1(head, kTagLength);
    return isValidatorTag(tag) ? std::optional<QString>(tag) : std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> PostImageDiskCache::readValidated(QString accountKey, QString uri, QString tag,
                                                                         std::function<bool()> isCurrent)
{
    try {
        QCoro::Task<std::optional<QByteArray>> reading = readJob(m_shared, accountKey, uri, tag, isCurrent);
        co_return co_await std::move(reading);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> PostImageDiskCache::write(QString accountKey, QString uri, QString tag, QByteArray bytes,
                                            std::function<bool()> isCurrent)
{
    if (accountKey.isEmpty() || !isValidatorTag(tag) || bytes.isEmpty() || bytes.size() > kMaxImageBytes
        || !isCurrent() || m_shared->writesInFlight >= kMaxWritesInFlight) {
        co_return;
    }
    QCoro::Task<void> writing = writeCounted(m_shared, accountKey, uri, tag, std::move(bytes), isCurrent);
    co_await std::move(writing);
}

QCoro::Task<void> PostImageDiskCache::remove(QString accountKey, QString uri)
{
    std::shared_ptr<Shared> shared = m_shared;
    QCoro::Task<void> queued = serialize(shared, accountKey, [shared, accountKey, uri] {
        return removeJob(shared, accountKey, uri);
    });
    co_await std::move(queued);
}

QCoro::Task<void> PostImageDiskCache::clearAccount(QString accountKey)
{
    if (accountKey.isEmpty()) {
        co_return;
    }
    std::shared_ptr<Shared> shared = m_shared;
    QCoro::Task<void> queued = serialize(shared, accountKey, [shared, accountKey] { return clearJob(shared, accountKey); });
    co_await std::move(queued);
}

} // namespace vesk
