#include "desktop/media_export_channel.h"

#include "desktop/channel_conventions.h"
#include "desktop/media_export_names.h"
#include "engine/host_channel_names.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"

#include <QDesktopServices>
#include <QFile>
#include <QObject>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

struct MediaExportChannel::SaveJob {
    QString source;
    QString name;
    QString mime;
    QString downloads;
    MethodResult result;
    // Written by the worker before it hands the job back.
    ChannelOutcome outcome = ChannelOutcome::failure("media_export_failed", "Cannot copy attachment");
    bool answered = false;
};

namespace {

const QString kLocation = QStringLiteral("Downloads\\Vesk");

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The copy itself; runs on the worker.
ChannelOutcome copyIntoExportFolder(const MediaExportChannel::SaveJob& job, const std::atomic<bool>& cancel)
{
    const std::optional<QString> canonical = weaklyCanonicalPath(job.source);
    const FileDescriptor source = canonical ? openRegularFile(*canonical, FinalLink::Follow) : FileDescriptor();
    if (!source.isOpen()) {
        return ChannelOutcome::failure("media_export_failed", "Source file is unavailable");
    }
    const std::optional<CheckedFolder> folder = exportDirectory(job.downloads);
    if (!folder) {
        return ChannelOutcome::failure("media_export_failed", "Downloads directory is unavailable");
    }
    const int folderFd = folder->fd.get();
    const QString target = media_export::uniqueExportPath(folder->path, media_export::sanitizeExportName(job.name),
                                                          [folderFd](const QString& name) { return entryExists(folderFd, name); });
    const QString name = lastComponent(target);
    // 0666 before the umask: a copy never keeps the source's execute bits.
    FileDescriptor copy = createNewFile(folderFd, name, 0666);
    if (!copy.isOpen()) {
        // Another program took the name since it was chosen: nothing is
        // overwritten.
        return ChannelOutcome::failure("media_export_failed", "Cannot copy attachment");
    }
    if (!copyFileContents(source.get(), copy.get(), &cancel) || !copy.close()) {
        copy.reset();
        ::unlinkat(folderFd, QFile::encodeName(name).constData(), 0);
        return ChannelOutcome::failure("media_export_failed", "Cannot copy attachment");
    }
    return ChannelOutcome::success({
        {QStringLiteral("uri"), target},
        {QStringLiteral("name"), name},
        {QStringLiteral("mime"), job.mime},
        {QStringLiteral("location"), kLocation},
    });
}

} // namespace

// One thread that runs saves in the order they came; a finished job is
// handed back to the window thread through the context object.
class MediaExportChannel::Worker {
public:
    Worker(MediaExportChannel* channel, QObject* context)
        : m_channel(channel), m_context(context), m_thread([this] { run(); })
    {
    }

    ~Worker() { stop(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void post(std::shared_ptr<SaveJob> job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    // Drops what has not started, cancels the copy in progress and waits
    // for it.
    void stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_queue.clear();
        }
        m_cancel = true;
        m_wake.notify_one();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    void run()
    {
        for (;;) {
            std::shared_ptr<SaveJob> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                if (m_stopping) {
                    return;
                }
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            job->outcome = copyIntoExportFolder(*job, m_cancel);
            MediaExportChannel* channel = m_channel;
            QMetaObject::invokeMethod(
                m_context, [channel, job] { channel->deliver(job); }, Qt::QueuedConnection);
        }
    }

    MediaExportChannel* m_channel;
    QObject* m_context;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<SaveJob>> m_queue;
    bool m_stopping = false;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};

MediaExportSources desktopMediaExportSources()
{
    return MediaExportSources{
        .downloadsFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); },
        .openFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); },
    };
}

std::optional<QString> resolveOpenablePath(const QString& path, const QString& downloads)
{
    const std::optional<CheckedFolder> folder = exportDirectory(downloads);
    if (!folder || path.isEmpty() || !media_export::isOpenableFileName(lastComponent(path))) {
        return std::nullopt;
    }
    const std::optional<QString> canonical = regularFileInside(path, folder->path);
    if (!canonical || !media_export::isOpenableFileName(lastComponent(*canonical))) {
        return std::nullopt;
    }
    return canonical;
}

MediaExportChannel::MediaExportChannel(BinaryMessenger& messenger, MediaExportSources sources)
    : m_sources(std::move(sources)),
      m_context(std::make_unique<QObject>()),
      m_worker(std::make_unique<Worker>(this, m_context.get())),
      m_channel(std::make_unique<MethodChannel>(QString(host_channels::kMediaExport), &messenger))
{
    m_channel->setMethodCallHandler([this](const MethodCall& call, MethodResult result) { handle(call, result); });
}

MediaExportChannel::~MediaExportChannel()
{
    m_channel.reset();
    m_worker->stop();
    // Saves the worker finished are answered with what they did; the rest
    // never copied (or were cancelled and removed).
    const std::vector<std::shared_ptr<SaveJob>> unanswered = m_unanswered;
    for (const auto& job : unanswered) {
        deliver(job);
    }
    m_context.reset();
}

void MediaExportChannel::handle(const MethodCall& call, const MethodResult& result)
{
    if (call.arguments.typeId() != QMetaType::QVariantMap) {
        result.error(QStringLiteral("invalid_argument"), QStringLiteral("Expected export arguments"));
        return;
    }
    if (call.method == u"save") {
        save(call.arguments.toMap(), result);
    } else if (call.method == u"open") {
        open(call.arguments.toMap(), result);
    } else {
        result.notImplemented();
    }
}

void MediaExportChannel::save(const QVariantMap& arguments, const MethodResult& result)
{
    const std::optional<QString> path = stringArgument(arguments, QStringLiteral("path"));
    const std::optional<QString> name = stringArgument(arguments, QStringLiteral("name"));
    const std::optional<QString> mime = stringArgument(arguments, QStringLiteral("mime"));
    if (!path || !name || !mime) {
        result.error(QStringLiteral("invalid_argument"), QStringLiteral("Export data is incomplete"));
        return;
    }
    auto job = std::make_shared<SaveJob>(SaveJob{
        .source = *path,
        .name = *name,
        .mime = *mime,
        .downloads = m_sources.downloadsFolder ? m_sources.downloadsFolder() : QString(),
        .result = result,
    });
    m_unanswered.push_back(job);
    m_worker->post(std::move(job));
}

void MediaExportChannel::open(const QVariantMap& arguments, const MethodResult& result) const
{
    const std::optional<QString> uri = stringArgument(arguments, QStringLiteral("uri"));
    if (!uri || uri->isEmpty()) {
        result.success(false);
        return;
    }
    const QString downloads = m_sources.downloadsFolder ? m_sources.downloadsFolder() : QString();
    const std::optional<QString> path = resolveOpenablePath(*uri, downloads);
    result.success(path && m_sources.openFile && m_sources.openFile(*path));
}

void MediaExportChannel::deliver(const std::shared_ptr<SaveJob>& job)
{
    if (job->answered) {
        return;
    }
    job->answered = true;
    std::erase(m_unanswered, job);
    job->outcome.answer(job->result);
}

} // namespace vesk
