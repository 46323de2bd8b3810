#include "core/app_update/windows_update_runtime.h"

#include "core/api/http/http_client.h"
#include "core/api/http/qt_http_client.h"
#include "core/app_update/release_policy.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/async/with_timeout.h"
#include "core/util/errors.h"
#include "core/util/url_utils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

// One descriptor, closed on every path.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    [[nodiscard]] int get() const noexcept { return m_fd; }
    void reset(int fd) noexcept
    {
        close();
        m_fd = fd;
    }
    bool close() noexcept
    {
        if (m_fd < 0) {
            return true;
        }
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0;
    }

private:
    int m_fd;
};

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// Never through a link and only a file of ours: O_EXCL refuses anything
// already at that name, including a planted link.
int createPartialFile(const QString& path)
{
    return ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw StateError(QStringLiteral("Update file write failed"));
        }
        data += written;
        left -= written;
    }
}

// Lower-case hex SHA-256 of the file as it lies on disk, read in pieces.
std::optional<QString> sha256OfFile(const QString& path)
{
    Descriptor fd(::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(65536, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), static_cast<size_t>(buffer.size()));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        hash.addData(QByteArrayView(buffer.constData(), got));
    }
    return QString::fromLatin1(hash.result().toHex());
}

struct Exchange {
    std::shared_ptr<HttpRequest> request;
    std::shared_ptr<HttpResponse> response;
};

QCoro::Task<Exchange> sendGet(std::shared_ptr<HttpClient> client, QUrl url)
{
    Exchange exchange;
    exchange.request = co_await client->open(QByteArrayLiteral("GET"), url);
    exchange.response = co_await exchange.request->send();
    co_return exchange;
}

QCoro::Task<void> noDownload()
{
    co_return;
}

} // namespace

std::shared_ptr<WindowsUpdateRuntime> WindowsUpdateRuntime::create(WindowsUpdateRuntimeOptions options)
{
    return std::make_shared<WindowsUpdateRuntime>(Tag{}, std::move(options));
}

WindowsUpdateRuntime::WindowsUpdateRuntime(Tag, WindowsUpdateRuntimeOptions options) : m_options(std::move(options))
{
    if (!m_options.timers) {
        m_options.timers = std::make_shared<QtTimerSource>();
    }
}

WindowsUpdateRuntime::~WindowsUpdateRuntime() = default;

void WindowsUpdateRuntime::configure(const QString& folder)
{
    const QString trimmed = folder.trimmed();
    if (!trimmed.isEmpty()) {
        m_updateDirectory = trimmed;
    }
}

std::shared_ptr<HttpClient> WindowsUpdateRuntime::newHttpClient() const
{
    if (m_options.httpClients) {
        return m_options.httpClients();
    }
    HttpClientOptions options;
    options.connectTimeoutMicros = kHeadTimeoutMicros;
    options.idleTimeoutMicros = kChunkTimeoutMicros;
    options.maxConnectionsPerHost = 1;
    return std::make_shared<QtHttpClient>(options);
}

QCoro::Task<AppUpdateProgress> WindowsUpdateRuntime::start(AppUpdateOffer offer)
{
    if (offer.channel != AppUpdateChannel::windowsInstaller || !offer.hasVerifiedInstaller()
        || m_updateDirectory.isEmpty()) {
        co_return AppUpdateProgress::failedWith(QString::fromUtf16(kUpdateUnavailableMessage));
    }
    if (!m_task.isRunning()) {
        m_activeKey = offer.promptKey();
        m_installerPath.clear();
        m_progress = AppUpdateProgress::of(QStringLiteral("pending"), 0, offer.installerSizeBytes);
        auto download = [self = shared_from_this(), offer] { return self->downloadAndVerify(offer); };
        QCoro::Task<void> running = m_task.run(std::move(download));
        Q_UNUSED(running);
    } else if (m_activeKey != offer.promptKey()) {
        co_return AppUpdateProgress::failedWith(QString::fromUtf16(kUpdateBusyMessage));
    }
    AppUpdateProgress current = m_progress;
    co_return current;
}

QCoro::Task<void> WindowsUpdateRuntime::whenDownloadEnds()
{
    if (!m_task.isRunning()) {
        co_return;
    }
    QCoro::Task<void> running = m_task.run(noDownload);
    co_await std::move(running);
}

std::optional<QString> WindowsUpdateRuntime::beginInstall(const AppUpdateOffer& offer)
{
    if (m_activeKey != offer.promptKey() || !m_progress.ready() || m_installerPath.isEmpty()) {
        return std::nullopt;
    }
    m_progress = AppUpdateProgress::of(QStringLiteral("installing"), offer.installerSizeBytes, offer.installerSizeBytes);
    return m_installerPath;
}

void WindowsUpdateRuntime::fail(QString message)
{
    m_installerPath.clear();
    m_progress = AppUpdateProgress::failedWith(std::move(message));
}

QCoro::Task<void> WindowsUpdateRuntime::downloadAndVerify(AppUpdateOffer offer)
{
    // Held by the running task's factory, so `this` outlives every wait.
    const std::optional<QUrl> url = url::parseStrict(offer.url);
    const QString name = url ? url->path(QUrl::FullyDecoded).section(u'/', -1) : QString();
    if (!isInstallerFileName(name)) {
        fail(QString::fromUtf16(kInstallerNameMessage));
        co_return;
    }
    const QString folder = m_updateDirectory;
    const QString installerPath = folder + QLatin1Char('/') + name;
    const QString partialPath = installerPath + QStringLiteral(".partial");
    const qint64 expectedSize = offer.installerSizeBytes;
    const std::shared_ptr<TimerSource> timers = m_options.timers;
    std::shared_ptr<HttpClient> client;
    Descriptor file;
    bool failed = false;
    try {
        if (!QDir().mkpath(folder)) {
            throw StateError(QStringLiteral("Update folder unavailable"));
        }
        ::unlink(nativePath(partialPath).constData());
        m_progress = AppUpdateProgress::of(QStringLiteral("downloading"), 0, expectedSize);

        client = newHttpClient();
        QCoro::Task<Exchange> head = withTimeout(sendGet(client, *url), kHeadTimeoutMicros, *timers);
        const Exchange exchange = co_await std::move(head);
        const std::shared_ptr<HttpResponse> response = exchange.response;
        if (response->statusCode() != 200 || response->contentLength() != std::optional<qint64>(expectedSize)) {
            throw StateError(QStringLiteral("Unexpected update answer"));
        }

        file.reset(createPartialFile(partialPath));
        if (file.get() < 0) {
            throw StateError(QStringLiteral("Update file unavailable"));
        }
        qint64 total = 0;
        for (;;) {
            QCoro::Task<std::optional<QByteArray>> next =
                withTimeout(response->next(std::nullopt), kChunkTimeoutMicros, *timers);
            const std::optional<QByteArray> chunk = co_await std::move(next);
            if (!chunk) {
                break;
            }
            total += chunk->size();
            if (total > expectedSize) {
                throw StateError(QStringLiteral("Update body longer than declared"));
            }
            writeAll(file.get(), *chunk);
            m_progress = AppUpdateProgress::of(QStringLiteral("downloading"), total, expectedSize);
        }
        response->cancel();
        if (::fsync(file.get()) != 0 || !file.close() || total != expectedSize) {
            throw StateError(QStringLiteral("Update body incomplete"));
        }

        m_progress = AppUpdateProgress::of(QStringLiteral("validating"), total, expectedSize);
        QFuture<std::optional<QString>> hashing = QtConcurrent::run(sha256OfFile, partialPath);
        const std::optional<QString> digest = co_await std::move(hashing);
        if (!digest || *digest != offer.installerSha256.toLower()) {
            throw StateError(QStringLiteral("Update digest mismatch"));
        }
        // rename() replaces an older installer of that name in one step.
        if (::rename(nativePath(partialPath).constData(), nativePath(installerPath).constData()) != 0) {
            throw StateError(QStringLiteral("Update file rename failed"));
        }
        m_installerPath = installerPath;
        m_progress = AppUpdateProgress::of(QStringLiteral("ready"), total, expectedSize);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        file.close();
        ::unlink(nativePath(partialPath).constData());
        fail(QString::fromUtf16(kDownloadFailedMessage));
    }
    if (client) {
        client->close(true);
    }
}

} // namespace vesk
