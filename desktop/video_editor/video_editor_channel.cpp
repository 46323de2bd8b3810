#include "desktop/video_editor/video_editor_channel.h"

#include "desktop/video_editor/video_editor_arguments.h"
#include "desktop/video_editor/video_editor_job.h"
#include "desktop/video_editor/work_directory.h"
#include "desktop/video_editor/work_directory_remover.h"
#include "engine/host_channel_names.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <deque>
#include <optional>
#include <system_error>
#include <thread>

namespace vesk::video_editor {
namespace {

enum class Method { Export, Thumbnails, Cancel, ReleaseThumbnails, DiscardExport, ReleaseExport };

std::optional<Method> methodOf(const QString& name)
{
    static constexpr std::pair<const char*, Method> kMethods[]{
        {"export", Method::Export},
        {"thumbnails", Method::Thumbnails},
        {"cancel", Method::Cancel},
        {"releaseThumbnails", Method::ReleaseThumbnails},
        {"discardExport", Method::DiscardExport},
        {"releaseExport", Method::ReleaseExport},
    };
    for (const auto& [text, method] : kMethods) {
        if (name == QLatin1StringView(text)) {
            return method;
        }
    }
    return std::nullopt;
}

const QString kInvalidArgument = QStringLiteral("invalid_argument");
const QString kUnavailable = QStringLiteral("video_editor_unavailable");
const QString kBusy = QStringLiteral("video_editor_busy");
const QString kFailed = QStringLiteral("video_editor_failed");
const QString kCancelled = QStringLiteral("cancelled");
const QString kCancelledMessage = QStringLiteral("Video processing was cancelled");

void refuse(const MethodResult& result, const char* message)
{
    result.error(kInvalidArgument, QString::fromLatin1(message));
}

QVariantMap resultMap(const VideoEditorJob& job)
{
    QVariantMap map{
        {QStringLiteral("durationMs"), qlonglong(job.result.durationMs)},
        {QStringLiteral("width"), qlonglong(job.result.width)},
        {QStringLiteral("height"), qlonglong(job.result.height)},
    };
    if (job.kind == JobKind::Export) {
        map.insert(QStringLiteral("path"), job.result.paths.value(0));
    } else {
        QVariantList paths;
        paths.reserve(job.result.paths.size());
        for (const QString& path : job.result.paths) {
            paths.append(path);
        }
        map.insert(QStringLiteral("paths"), paths);
    }
    return map;
}

void startDetached(std::function<void()> work)
{
    std::thread(std::move(work)).detach();
}

} // namespace

class VideoEditorChannel::Impl {
public:
    Impl(BinaryMessenger& messenger, VideoEditorChannelOptions options);

    void shutdown();
    [[nodiscard]] VideoEditorDeliveries deliveries() const { return m_deliveries; }

private:
    struct Request {
        std::shared_ptr<VideoEditorJob> job;
        // The starting call, until it is answered.
        std::optional<MethodResult> reply;
        bool delivered = false;
    };

    void handle(const MethodCall& call, const MethodResult& result);
    void control(Method method, const QString& id, const MethodResult& result);
    void startJob(JobKind kind, const QString& id, const QVariantMap& arguments, const MethodResult& result);
    std::size_t deliverFinishedJobs();
    void startCleanup(const std::shared_ptr<VideoEditorJob>& job);

    // First member, destroyed last: its end waits for the removals that
    // shutdown queued.
    WorkDirectoryRemover m_remover;
    VideoEditorChannelOptions m_options;
    std::shared_ptr<VideoEditorJobState> m_state;
    QHash<QString, Request> m_requests;
    std::unique_ptr<QObject> m_dispatcher;
    VideoEditorDeliveries m_deliveries;
    bool m_closing = false;
    std::unique_ptr<MethodChannel> m_channel;
};

VideoEditorChannel::Impl::Impl(BinaryMessenger& messenger, VideoEditorChannelOptions options)
    : m_remover(options.removalExitWait),
      m_options(std::move(options)),
      m_state(std::make_shared<VideoEditorJobState>(m_options.operations))
{
    if (!m_options.startThread) {
        m_options.startThread = startDetached;
    }
    if (!m_options.postWakeUp) {
        m_options.postWakeUp = [](QObject* dispatcher, std::function<void()> deliver) {
            QMetaObject::invokeMethod(dispatcher, std::move(deliver), Qt::QueuedConnection);
        };
    }
    if (m_options.dispatcherAvailable) {
        m_dispatcher = std::make_unique<QObject>();
        auto* backstop = new QTimer(m_dispatcher.get());
        backstop->setInterval(m_options.backstop);
        QObject::connect(backstop, &QTimer::timeout, m_dispatcher.get(),
                         [this] { m_deliveries.byBackstop += deliverFinishedJobs(); });
        backstop->start();
        // The dispatcher is destroyed only after shutdown has cleared this
        // under the lock, and a queued call dies with it.
        QObject* dispatcher = m_dispatcher.get();
        const auto post = m_options.postWakeUp;
        const std::lock_guard lock(m_state->mutex);
        m_state->wakeUp = [post, dispatcher, this] {
            post(dispatcher, [this] { m_deliveries.byWakeUp += deliverFinishedJobs(); });
        };
    }
    m_channel = std::make_unique<MethodChannel>(QString(host_channels::kVideoEditor), &messenger);
    m_channel->setMethodCallHandler([this](const MethodCall& call, MethodResult result) { handle(call, result); });
}

void VideoEditorChannel::Impl::handle(const MethodCall& call, const MethodResult& result)
{
    const std::optional<Method> method = methodOf(call.method);
    if (!method) {
        result.notImplemented();
        return;
    }
    const std::optional<QString> id = requestIdOf(call.arguments);
    if (!id) {
        refuse(result, argument_messages::kRequestId);
        return;
    }
    if (m_closing || !m_dispatcher) {
        result.error(kUnavailable, QStringLiteral("Video editor is not available"));
        return;
    }
    switch (*method) {
    case Method::Export:
        startJob(JobKind::Export, *id, call.arguments.toMap(), result);
        return;
    case Method::Thumbnails:
        startJob(JobKind::Thumbnails, *id, call.arguments.toMap(), result);
        return;
    default:
        control(*method, *id, result);
        return;
    }
}

void VideoEditorChannel::Impl::control(Method method, const QString& id, const MethodResult& result)
{
    const auto found = m_requests.find(id);
    if (found == m_requests.end()) {
        result.success(false);
        return;
    }
    Request& request = *found;
    const JobKind kind = request.job->kind;
    const bool kindFits = (method == Method::Cancel) || (method == Method::ReleaseThumbnails && kind == JobKind::Thumbnails)
        || ((method == Method::DiscardExport || method == Method::ReleaseExport) && kind == JobKind::Export);
    if (!kindFits) {
        result.success(false);
        return;
    }
    if (!request.delivered) {
        // Releasing an export needs its result first; the others cancel.
        if (method == Method::ReleaseExport) {
            result.success(false);
            return;
        }
        request.job->cancelled.store(true);
        result.success(true);
        return;
    }
    if (method == Method::Cancel) {
        result.success(false);
        return;
    }
    if (method != Method::ReleaseExport) {
        m_remover.removeInBackground(request.job->workDirectory);
    }
    m_requests.erase(found);
    result.success(true);
}

void VideoEditorChannel::Impl::startJob(JobKind kind, const QString& id, const QVariantMap& arguments,
                                        const MethodResult& result)
{
    if (m_requests.contains(id)) {
        refuse(result, argument_messages::kRequestIdInUse);
        return;
    }
    for (const Request& request : std::as_const(m_requests)) {
        if (request.job->kind == kind && !request.delivered) {
            result.error(kBusy, QStringLiteral("Previous video operation is still finishing"));
            return;
        }
    }
    std::variant<JobArguments, ArgumentRefusal> read = readJobArguments(kind, arguments);
    if (const auto* refusal = std::get_if<ArgumentRefusal>(&read)) {
        refuse(result, refusal->message);
        return;
    }
    JobArguments& checked = std::get<JobArguments>(read);
    auto job = std::make_shared<VideoEditorJob>();
    job->requestId = id;
    job->kind = kind;
    job->inputPath = std::move(checked.inputPath);
    job->inputPaths = std::move(checked.inputPaths);
    job->options = std::move(checked.options);
    job->thumbnailCount = checked.thumbnailCount;
    m_requests.insert(id, Request{.job = job, .reply = result, .delivered = false});
    try {
        m_options.startThread([state = m_state, job] { runVideoEditorJob(state, job); });
    } catch (const std::system_error&) {
        m_requests.remove(id);
        result.error(kFailed, QStringLiteral("Cannot start video worker"));
    }
}

std::size_t VideoEditorChannel::Impl::deliverFinishedJobs()
{
    std::deque<std::shared_ptr<VideoEditorJob>> jobs;
    {
        const std::lock_guard lock(m_state->mutex);
        jobs.swap(m_state->finishedJobs);
    }
    for (const std::shared_ptr<VideoEditorJob>& job : jobs) {
        const auto found = m_requests.find(job->requestId);
        if (found == m_requests.end() || found->job != job) {
            m_remover.removeInBackground(job->workDirectory);
            continue;
        }
        const bool cancelled = job->cancelled.load();
        if (m_closing || cancelled || !job->result.success) {
            if (!job->workDirectoryRemoved) {
                // Finished well but no longer wanted: its files go first.
                startCleanup(job);
                continue;
            }
            const std::optional<MethodResult> reply = std::move(found->reply);
            m_requests.erase(found);
            if (!reply) {
                continue;
            }
            if (cancelled) {
                reply->error(kCancelled, kCancelledMessage);
            } else {
                reply->error(kFailed, job->result.errorMessage);
            }
            continue;
        }
        found->delivered = true;
        const std::optional<MethodResult> reply = std::exchange(found->reply, std::nullopt);
        if (reply) {
            reply->success(resultMap(*job));
        }
    }
    return jobs.size();
}

void VideoEditorChannel::Impl::startCleanup(const std::shared_ptr<VideoEditorJob>& job)
{
    try {
        m_options.startThread([state = m_state, job] {
            removeWorkDirectory(job->workDirectory);
            job->workDirectoryRemoved = true;
            publishFinishedJob(*state, job);
        });
    } catch (const std::system_error&) {
        // The backstop tries again.
        const std::lock_guard lock(m_state->mutex);
        m_state->finishedJobs.push_back(job);
    }
}

void VideoEditorChannel::Impl::shutdown()
{
    if (m_closing) {
        return;
    }
    m_closing = true;
    m_channel->setMethodCallHandler({});
    std::deque<std::shared_ptr<VideoEditorJob>> queued;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->accepting = false;
        m_state->wakeUp = {};
        queued.swap(m_state->finishedJobs);
    }
    for (Request& request : m_requests) {
        if (request.delivered) {
            m_remover.removeInBackground(request.job->workDirectory);
            continue;
        }
        request.job->cancelled.store(true);
        if (request.reply) {
            request.reply->error(kCancelled, kCancelledMessage);
            request.reply.reset();
        }
    }
    for (const std::shared_ptr<VideoEditorJob>& job : queued) {
        m_remover.removeInBackground(job->workDirectory);
    }
    m_requests.clear();
    m_dispatcher.reset();
}

VideoEditorChannel::VideoEditorChannel(BinaryMessenger& messenger, VideoEditorChannelOptions options)
    : m_impl(std::make_unique<Impl>(messenger, std::move(options)))
{
}

VideoEditorChannel::~VideoEditorChannel()
{
    m_impl->shutdown();
}

void VideoEditorChannel::shutdown()
{
    m_impl->shutdown();
}

VideoEditorDeliveries VideoEditorChannel::deliveries() const
{
    return m_impl->deliveries();
}

} // namespace vesk::video_editor
