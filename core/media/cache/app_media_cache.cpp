#include "core/media/cache/app_media_cache.h"

#include "core/api/http/http_client.h"
#include "core/api/http/http_errors.h"
#include "core/api/http/http_overrides.h"
#include "core/media/cache/decoded_image_cache.h"
#include "core/media/cache/media_cache_files.h"
#include "core/media/content_media_routes.h"
#include "core/media/media_download_gate.h"
#include "core/media/media_url_trust.h"
#include "core/storage/private_files.h"
#include "core/storage/storage_io_error.h"
#include "core/util/async/timeout_error.h"
#include "core/util/async/timer_source.h"
#include "core/util/async/with_timeout.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/files/file_safety.h"
#include "core/util/instant.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

using media_cache::MediaKind;

namespace {

// How much of a download is written before its disk writes are started.
constexpr qint64 kWritebackBytes = 2 * 1024 * 1024;

QString folderName()
{
    return QStringLiteral("vesk_media_cache");
}

QByteArray native(const QString& name)
{
    return QFile::encodeName(name);
}

void unlinkIn(int folder, const QString& name)
{
    ::unlinkat(folder, native(name).constData(), 0);
}

// Unlinks `name` only while it still names the file open at `fd`: a new
// download of the same key may have made a part of its own meanwhile.
void unlinkIfSame(int folder, const QString& name, int fd)
{
    struct stat named {};
    struct stat opened {};
    if (::fstatat(folder, native(name).constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
        unlinkIn(folder, name);
    }
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

QStringList headerValues(const HttpHeaders& headers, QByteArrayView name)
{
    QStringList values;
    for (const HttpHeaders::Field& field : headers.fields()) {
        if (QByteArrayView(field.first).compare(name, Qt::CaseInsensitive) == 0) {
            values.append(QString::fromLatin1(field.second));
        }
    }
    return values;
}

QString mimeType(const HttpResponse& response)
{
    const std::optional<QByteArray> type = response.headers().value("content-type");
    if (!type) {
        return {};
    }
    return QString::fromLatin1(type->split(';').first()).trimmed().toLower();
}

bool isErrorPageType(const QString& mime)
{
    return mime.startsWith(QLatin1String("text/")) || mime == QLatin1String("application/json")
        || mime == QLatin1String("application/problem+json");
}

void discard(const std::shared_ptr<HttpResponse>& response)
{
    if (response) {
        response->cancel();
    }
}

// Pulls the body into `sink` within the budgets: 30 s without a chunk, 30 s
// for the whole body, at most `maxBytes`, while `stillValid` holds. True
// when the body ended on its own and every chunk was taken.
struct BodyCopy {
    bool complete = false;
    qint64 bytes = 0;
};

QCoro::Task<BodyCopy> copyBody(std::shared_ptr<HttpResponse> response, TimerSource* timers, qint64 maxBytes,
                               std::function<bool()> stillValid, std::function<bool(const QByteArray&)> sink)
{
    BodyCopy copy;
    auto expired = std::make_shared<bool>(false);
    TimerHandle deadline = timers->schedule(AppMediaCache::kBodyMicros, [expired, weak = std::weak_ptr(response)] {
        *expired = true;
        if (const auto open = weak.lock()) {
            open->abort(std::make_exception_ptr(
                TimeoutError(QStringLiteral("media body timed out"), AppMediaCache::kBodyMicros)));
        }
    });
    try {
        // No timer per chunk: the stall limit equals the whole body's, whose
        // timer started before the first chunk, so it always fires first and
        // its abort wakes the waiting read. Chunks come every few KiB.
        for (;;) {
            QCoro::Task<std::optional<QByteArray>> pulling = response->next(std::nullopt);
            const std::optional<QByteArray> chunk = co_await std::move(pulling);
            if (*expired || !stillValid()) {
                break;
            }
            if (!chunk) {
                copy.complete = true;
                break;
            }
            copy.bytes += chunk->size();
            if (copy.bytes > maxBytes || !sink(*chunk)) {
                break;
            }
        }
    } catch (...) {
        copy.complete = false;
    }
    if (!copy.complete) {
        response->abort(std::make_exception_ptr(StateError(QStringLiteral("media body dropped"))));
    }
    co_return copy;
}

} // namespace

struct AppMediaCache::Target {
    QUrl url;
    QString key;
    QString mediaName;
};

AppMediaCache::AppMediaCache(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    if (m_options.base.isEmpty()) {
        m_options.base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    }
    if (!m_options.clock) {
        m_options.clock = &SystemClock::system();
    }
    if (!m_options.clientFactory) {
        m_options.clientFactory = [](const HttpClientOptions& clientOptions) { return createHttpClient(clientOptions); };
    }
}

AppMediaCache::~AppMediaCache()
{
    dispose();
}

qint64 AppMediaCache::nowMicros() const
{
    return m_options.clock->now().micros();
}

qint64 AppMediaCache::monotonicMicros() const
{
    return m_options.clock->monotonicMicros();
}

std::optional<CheckedFolder> AppMediaCache::openRoot() const
{
    if (m_options.base.isEmpty()) {
        return std::nullopt;
    }
    return openOwnFolderChain(m_options.base, {folderName()}, FolderRules{});
}

std::optional<QString> AppMediaCache::rootFolder() const
{
    if (std::optional<CheckedFolder> root = openRoot()) {
        return root->path;
    }
    return std::nullopt;
}

std::optional<AppMediaCache::Target> AppMediaCache::targetFor(const QString& url, bool trustedOnly) const
{
    const QString trimmed = url.trimmed();
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    const bool trusted = isTrustedRemoteMediaUri(parsed, m_options.hosts);
    if (trustedOnly ? (!trusted || media_cache::isUncacheableStream(parsed.path()))
                    : (!trusted && !isScopedContentMediaUri(parsed))) {
        return std::nullopt;
    }
    const QString key = media_cache::keyFor(trimmed);
    return Target{parsed, key, key + media_cache::extensionFor(parsed.path())};
}

HttpClient& AppMediaCache::client()
{
    if (!m_client) {
        HttpClientOptions options;
        options.connectTimeoutMicros = 12'000'000;
        options.idleTimeoutMicros = 30'000'000;
        options.maxConnectionsPerHost = 4;
        m_client = m_options.clientFactory(options);
    }
    return *m_client;
}

std::optional<QString> AppMediaCache::cachedFileForUrl(const QString& url)
{
    const std::optional<Target> target = targetFor(url, true);
    if (!target) {
        return std::nullopt;
    }
    const std::optional<CheckedFolder> root = openRoot();
    if (!root) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstatat(root->fd.get(), native(target->mediaName).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    if (info.st_size <= 0) {
        unlinkIn(root->fd.get(), target->mediaName);
        return std::nullopt;
    }
    touchThrottled(target->key, target->mediaName, target->url, info.st_size);
    return root->path + QLatin1Char('/') + target->mediaName;
}

QCoro::Task<std::optional<QString>> AppMediaCache::fileForUrl(QString url, bool prefetch)
{
    const std::optional<Target> target = targetFor(url, true);
    if (!target) {
        co_return std::nullopt;
    }
    if (std::optional<QString> cached = cachedFileForUrl(url)) {
        co_return cached;
    }
    if (!openRoot()) {
        co_return std::nullopt;
    }
    if (!prefetch) {
        // Also raises a download of this key still waiting in the gate; the
        // flight's end removes it again.
        m_foregroundKeys.insert(target->key);
    }
    const QString key = target->key;
    const QUrl remote = target->url;
    QCoro::Task<std::optional<QString>> flight =
        m_inFlightFiles.run(key, [this, key, remote] { return downloadThroughGate(key, remote); });
    co_return co_await std::move(flight);
}

QCoro::Task<std::optional<QString>> AppMediaCache::downloadThroughGate(QString key, QUrl url)
{
    QPointer<AppMediaCache> self(this);
    std::function<QCoro::Task<std::optional<QString>>()> task = [self, key, url]() -> QCoro::Task<std::optional<QString>> {
        if (!self) {
            return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
        }
        return self->download(key, url);
    };
    std::function<bool()> foreground = [self, key] { return self && self->m_foregroundKeys.contains(key); };
    std::optional<QString> result;
    try {
        QCoro::Task<std::optional<QString>> gated = m_options.gate->run(std::move(task), std::move(foreground));
        result = co_await std::move(gated);
    } catch (...) {
        result.reset();
    }
    if (self) {
        self->m_foregroundKeys.remove(key);
    }
    co_return result;
}

QCoro::Task<std::optional<QString>> AppMediaCache::download(QString key, QUrl url)
{
    QPointer<AppMediaCache> self(this);
    const qint64 generation = m_generation;
    std::optional<CheckedFolder> root = openRoot();
    if (!root) {
        co_return std::nullopt;
    }
    const QString mediaName = key + media_cache::extensionFor(url.path());
    const QString partialName = mediaName + QStringLiteral(".part");
    const QString sidecarName = media_cache::sidecarNameFor(mediaName);

    QCoro::Task<std::shared_ptr<HttpResponse>> opening = openResponseOrNone(url);
    const std::shared_ptr<HttpResponse> response = co_await std::move(opening);
    if (!response) {
        co_return std::nullopt;
    }
    if (!self) {
        discard(response);
        co_return std::nullopt;
    }
    if (!isSuccess(response->statusCode())) {
        discard(response);
        co_return std::nullopt;
    }
    if (!allowsPersistentMediaCaching(headerValues(response->headers(), "cache-control"))) {
        discard(response);
        unlinkIn(root->fd.get(), mediaName);
        unlinkIn(root->fd.get(), sidecarName);
        co_return std::nullopt;
    }
    const std::optional<qint64> declared = response->contentLength();
    if (isErrorPageType(mimeType(*response)) || (declared && *declared > kMaxFileBytes)) {
        discard(response);
        co_return std::nullopt;
    }

    unlinkIn(root->fd.get(), partialName);
    FileDescriptor part = createNewFile(root->fd.get(), partialName, 0600);
    if (!part.isOpen()) {
        discard(response);
        co_return std::nullopt;
    }
    const int partFd = part.get();
    bool writeFailed = false;
    qint64 written = 0;
    qint64 flushed = 0;
    std::function<bool()> stillValid = [self, generation] { return self && self->m_generation == generation; };
    std::function<bool(const QByteArray&)> sink = [partFd, &writeFailed, &written, &flushed](const QByteArray& chunk) {
        writeFailed = !writeAll(partFd, chunk.constData(), std::size_t(chunk.size()));
        written += chunk.size();
        // Start the disk writes while the body still arrives, so the fsync
        // before the rename has little left to wait for.
        if (!writeFailed && written - flushed >= kWritebackBytes) {
            ::sync_file_range(partFd, flushed, written - flushed, SYNC_FILE_RANGE_WRITE);
            flushed = written;
        }
        return !writeFailed;
    };
    QCoro::Task<BodyCopy> copying = copyBody(response, m_options.timers, kMaxFileBytes, stillValid, sink);
    const BodyCopy copy = co_await std::move(copying);
    bool synced = false;
    if (!writeFailed) {
        // Off the event loop: the frame, and with it the descriptor, lives
        // until the worker is done.
        QFuture<bool> syncing = QtConcurrent::run([partFd] { return ::fsync(partFd) == 0; });
        synced = co_await std::move(syncing);
    }
    const bool commit = copy.complete && synced && stillValid() && copy.bytes > 0
        && (!declared || *declared == copy.bytes);
    if (!commit) {
        unlinkIfSame(root->fd.get(), partialName, partFd);
        co_return std::nullopt;
    }
    if (::renameat(root->fd.get(), native(partialName).constData(), root->fd.get(), native(mediaName).constData())
        != 0) {
        unlinkIfSame(root->fd.get(), partialName, partFd);
        co_return std::nullopt;
    }
    ::fsync(root->fd.get());
    if (!stillValid()) {
        unlinkIfSame(root->fd.get(), mediaName, partFd);
        co_return std::nullopt;
    }
    const QString path = root->path + QLatin1Char('/') + mediaName;
    // The prune reads the sidecar, so it is on disk first.
    QFuture<bool> meta = writeSidecar(mediaName, url, copy.bytes);
    co_await std::move(meta);
    if (!self) {
        co_return std::nullopt;
    }
    schedulePrune();
    Q_EMIT changed();
    co_return path;
}

QCoro::Task<std::optional<QByteArray>> AppMediaCache::imageBytesForUrl(QString url)
{
    const std::optional<Target> target = targetFor(url, true);
    if (!target) {
        co_return std::nullopt;
    }
    QPointer<AppMediaCache> self(this);
    const QUrl remote = target->url;
    QCoro::Task<std::optional<QByteArray>> flight = m_inFlightImageBytes.run(target->key, [self, remote] {
        std::function<QCoro::Task<std::optional<QByteArray>>()> task = [self, remote] {
            // The cache may have gone while the load waited for a slot.
            if (!self) {
                return []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }();
            }
            return self->downloadImageBytes(remote);
        };
        return self->m_options.gate->run(std::move(task));
    });
    try {
        co_return co_await std::move(flight);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QByteArray>> AppMediaCache::downloadImageBytes(QUrl url)
{
    QPointer<AppMediaCache> self(this);
    const qint64 generation = m_generation;
    QCoro::Task<std::shared_ptr<HttpResponse>> opening = openResponseOrNone(url);
    const std::shared_ptr<HttpResponse> response = co_await std::move(opening);
    if (!response) {
        co_return std::nullopt;
    }
    const std::optional<qint64> declared = response->contentLength();
    const QString mime = mimeType(*response);
    if (!self || !isSuccess(response->statusCode()) || (!mime.isEmpty() && !mime.startsWith(QLatin1String("image/")))
        || (declared && *declared > kMaxImageBytes)) {
        discard(response);
        co_return std::nullopt;
    }
    auto bytes = std::make_shared<QByteArray>();
    std::function<bool()> stillValid = [self, generation] { return self && self->m_generation == generation; };
    std::function<bool(const QByteArray&)> sink = [bytes](const QByteArray& chunk) {
        bytes->append(chunk);
        return true;
    };
    QCoro::Task<BodyCopy> copying = copyBody(response, m_options.timers, kMaxImageBytes, stillValid, sink);
    const BodyCopy copy = co_await std::move(copying);
    if (!copy.complete || copy.bytes == 0 || (declared && *declared != copy.bytes) || !stillValid()) {
        co_return std::nullopt;
    }
    co_return *bytes;
}

QCoro::Task<std::shared_ptr<HttpResponse>> AppMediaCache::openResponseOrNone(QUrl url)
{
    try {
        QCoro::Task<std::shared_ptr<HttpResponse>> opening = openTrustedResponse(url);
        co_return co_await std::move(opening);
    } catch (...) {
        co_return std::shared_ptr<HttpResponse>();
    }
}

QCoro::Task<std::shared_ptr<HttpResponse>> AppMediaCache::openTrustedResponse(QUrl url)
{
    QPointer<AppMediaCache> self(this);
    const std::optional<QUrl> mirror = alternatePublicMediaUri(url, m_options.hosts);
    if (!mirror) {
        QCoro::Task<std::shared_ptr<HttpResponse>> only = openMediaResponse(url, kHeadBudgetMicros);
        co_return co_await std::move(only);
    }
    const QString host = url.host().toLower();
    const auto preference = m_preferMirrorUntil.constFind(host);
    const bool mirrorFirst = preference != m_preferMirrorUntil.cend() && *preference > monotonicMicros();
    const QUrl first = mirrorFirst ? *mirror : url;
    const QUrl second = mirrorFirst ? url : *mirror;

    std::shared_ptr<HttpResponse> response;
    try {
        QCoro::Task<std::shared_ptr<HttpResponse>> trying = openMediaResponse(first, kMirrorHeadBudgetMicros);
        response = co_await std::move(trying);
    } catch (const HttpIoError&) {
        response.reset();
    } catch (const TimeoutError&) {
        response.reset();
    }
    if (!self) {
        discard(response);
        throw StateError(QStringLiteral("media cache closed"));
    }
    if (response) {
        const int status = response->statusCode();
        const bool retry = status == 502 || status == 503 || status == 504
            || (m_options.hosts.mirroredMediaHosts.contains(first.host().toLower()) && (status == 403 || status == 404));
        if (!retry) {
            co_return response;
        }
        discard(response);
    }
    QCoro::Task<std::shared_ptr<HttpResponse>> retrying = openMediaResponse(second, kMirrorHeadBudgetMicros);
    std::shared_ptr<HttpResponse> answer = co_await std::move(retrying);
    if (self && isSuccess(answer->statusCode())) {
        if (mirrorFirst) {
            self->m_preferMirrorUntil.remove(host);
        } else {
            self->m_preferMirrorUntil.insert(host, self->monotonicMicros() + kMirrorPreferenceMicros);
        }
    }
    co_return answer;
}

QCoro::Task<std::shared_ptr<HttpResponse>> AppMediaCache::openMediaResponse(QUrl url, qint64 budgetMicros)
{
    const qint64 deadline = monotonicMicros() + budgetMicros;
    (void)this->client();
    const std::shared_ptr<HttpClient> client = m_client;
    TimerSource* timers = m_options.timers;
    const Clock* clock = m_options.clock;
    const MediaHostSettings hosts = m_options.hosts;
    QUrl current = std::move(url);
    for (int response = 1;; ++response) {
        if (!isTrustedRemoteMediaUri(current, hosts)) {
            throw FormatError(QStringLiteral("untrusted media redirect"));
        }
        QCoro::Task<std::shared_ptr<HttpRequest>> opening = client->open(QByteArrayLiteral("GET"), current);
        QCoro::Task<std::shared_ptr<HttpRequest>> boundedOpen = withTimeout(
            std::move(opening), deadline - clock->monotonicMicros(), *timers, QStringLiteral("media connection timed out"));
        const std::shared_ptr<HttpRequest> request = co_await std::move(boundedOpen);
        request->headers().set("accept", "*/*");
        QCoro::Task<std::shared_ptr<HttpResponse>> sending = request->send();
        QCoro::Task<std::shared_ptr<HttpResponse>> boundedSend = withTimeout(
            std::move(sending), deadline - clock->monotonicMicros(), *timers, QStringLiteral("media response timed out"));
        std::shared_ptr<HttpResponse> answer;
        try {
            answer = co_await std::move(boundedSend);
        } catch (const TimeoutError&) {
            request->abort(std::current_exception());
            throw;
        }
        if (!isRedirect(answer->statusCode())) {
            co_return answer;
        }
        const std::optional<QByteArray> location = answer->headers().value("location");
        discard(answer);
        if (response == 4) {
            throw FormatError(QStringLiteral("too many media redirects"));
        }
        const QString target = location ? QString::fromUtf8(*location).trimmed() : QString();
        if (!location || !isTrustedRemoteMediaRedirect(current, target, hosts)) {
            throw FormatError(QStringLiteral("invalid media redirect"));
        }
        current = current.resolved(QUrl(target));
    }
}

void AppMediaCache::touchThrottled(const QString& key, const QString& mediaName, const QUrl& url, qint64 size)
{
    const qint64 now = nowMicros();
    const auto last = m_lastTouched.constFind(key);
    if (last != m_lastTouched.cend() && now - *last < kTouchIntervalMicros) {
        return;
    }
    if (m_inFlightTouches.contains(key)) {
        return;
    }
    if (last == m_lastTouched.cend()) {
        m_touchOrder.push_back(key);
    }
    m_lastTouched.insert(key, now);
    while (m_lastTouched.size() > kRememberedTouches && !m_touchOrder.empty()) {
        m_lastTouched.remove(m_touchOrder.front());
        m_touchOrder.pop_front();
    }
    (void)writeSidecar(mediaName, url, size);
}

QFuture<bool> AppMediaCache::writeSidecar(const QString& mediaName, const QUrl& url, qint64 size)
{
    const std::optional<QString> root = rootFolder();
    const QString key = mediaName.left(mediaName.indexOf(QLatin1Char('.')));
    if (!root || m_inFlightTouches.contains(key)) {
        return QtFuture::makeReadyFuture(false);
    }
    m_inFlightTouches.insert(key);
    const QString path = *root + QLatin1Char('/') + media_cache::sidecarNameFor(mediaName);
    const QByteArray bytes = media_cache::sidecarBytes(size, media_cache::kindFor(url.path()), nowMicros());
    QPointer<AppMediaCache> self(this);
    QFuture<bool> writing = QtConcurrent::run([path, bytes] {
        QString ignored;
        return writeFileAtomically(path, bytes, &ignored);
    });
    return writing.then(this, [self, key](bool written) {
        if (self) {
            self->m_inFlightTouches.remove(key);
        }
        return written;
    });
}

void AppMediaCache::forgetTouches()
{
    m_lastTouched.clear();
    m_touchOrder.clear();
}

void AppMediaCache::schedulePrune()
{
    const qint64 limit = m_options.pruneLimit;
    if (m_pruning) {
        if (!m_pendingPruneLimit || *m_pendingPruneLimit > limit) {
            m_pendingPruneLimit = limit;
        }
        return;
    }
    m_pruning = true;
    m_pruneDone = std::make_shared<OneShot<void>>();
    QCoro::Task<void> pruning = runPrunes(limit);
    Q_UNUSED(pruning);
}

QCoro::Task<void> AppMediaCache::waitForPrune()
{
    if (m_pruning && m_pruneDone) {
        const std::shared_ptr<OneShot<void>> done = m_pruneDone;
        co_await done->wait();
    }
}

QCoro::Task<void> AppMediaCache::runPrunes(qint64 limit)
{
    QPointer<AppMediaCache> self(this);
    const std::shared_ptr<OneShot<void>> done = m_pruneDone;
    std::optional<qint64> next = limit;
    while (next) {
        QCoro::Task<bool> pass = pruneOnce(*next);
        const bool deleted = co_await std::move(pass);
        if (!self) {
            done->complete();
            co_return;
        }
        if (deleted) {
            Q_EMIT self->changed();
        }
        next = std::exchange(self->m_pendingPruneLimit, std::nullopt);
    }
    m_pruning = false;
    done->complete();
}

QCoro::Task<bool> AppMediaCache::pruneOnce(qint64 limit)
{
    QPointer<AppMediaCache> self(this);
    const std::optional<QString> root = rootFolder();
    if (!root) {
        co_return false;
    }
    const qint64 generation = m_generation;
    const QString folder = *root;
    QFuture<std::optional<std::vector<media_cache::PruneVictim>>> listing =
        QtConcurrent::run(media_cache::pruneVictims, folder, limit);
    const std::optional<std::vector<media_cache::PruneVictim>> victims = co_await std::move(listing);
    if (!self || self->m_generation != generation || !victims || victims->empty()) {
        co_return false;
    }
    const std::optional<CheckedFolder> checked = self->openRoot();
    if (!checked) {
        co_return false;
    }
    for (const media_cache::PruneVictim& victim : *victims) {
        unlinkIn(checked->fd.get(), victim.mediaName);
        unlinkIn(checked->fd.get(), victim.sidecarName);
    }
    co_return true;
}

void AppMediaCache::evictUrl(const QString& url)
{
    const std::optional<Target> target = targetFor(url, false);
    if (!target) {
        return;
    }
    m_lastTouched.remove(target->key);
    if (const std::optional<CheckedFolder> root = openRoot()) {
        unlinkIn(root->fd.get(), target->mediaName);
        unlinkIn(root->fd.get(), target->mediaName + QStringLiteral(".part"));
        unlinkIn(root->fd.get(), media_cache::sidecarNameFor(target->mediaName));
    }
    Q_EMIT changed();
}

QCoro::Task<void> AppMediaCache::resetSession()
{
    ++m_generation;
    forgetTouches();
    if (m_options.decodedImages) {
        m_options.decodedImages->clear();
    }
    if (const std::optional<CheckedFolder> root = openRoot()) {
        for (const QString& name : QDir(root->path).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (name.toLower().endsWith(QLatin1String(".part"))) {
                unlinkIn(root->fd.get(), name);
            }
        }
    }
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> AppMediaCache::clear()
{
    ++m_generation;
    forgetTouches();
    if (m_options.decodedImages) {
        m_options.decodedImages->clear();
    }
    if (std::optional<CheckedFolder> root = openRoot()) {
        const QString path = root->path;
        root.reset();
        if (!QDir(path).removeRecursively() && QDir(path).exists()) {
            if (const std::optional<CheckedFolder> again = openRoot()) {
                for (const QString& name : QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                    if (!name.toLower().endsWith(QLatin1String(".part"))) {
                        unlinkIn(again->fd.get(), name);
                    }
                }
            }
        }
    }
    const std::optional<QString> root = rootFolder();
    if (root) {
        for (const QString& name : QDir(*root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (!name.toLower().endsWith(QLatin1String(".part"))) {
                throw StorageIoError(QStringLiteral("Some cached media files are still in use"), QString());
            }
        }
    }
    Q_EMIT changed();
    co_return;
}

QCoro::Task<AppMediaCacheStats> AppMediaCache::stats()
{
    const std::optional<QString> root = rootFolder();
    if (!root) {
        co_return AppMediaCacheStats{};
    }
    QFuture<AppMediaCacheStats> walking = QtConcurrent::run(media_cache::folderStats, *root);
    co_return co_await std::move(walking);
}

void AppMediaCache::dispose()
{
    if (m_client) {
        m_client->close(true);
        m_client.reset();
    }
}

} // namespace vesk
