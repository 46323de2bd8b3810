#include "core/api/api_base_url.h"
#include "core/api/http/http_client.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/api/tolvane_api_templates.h"
#include "core/api/upload/chat_resumable_upload.h"
#include "core/api/upload/multipart_body_source.h"
#include "core/api/upload/multipart_plan.h"
#include "core/api/upload/publication_upload_gate.h"
#include "core/util/async/timer_source.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

#include <QSet>

#include <algorithm>

namespace vesk {

namespace {

constexpr qint64 kProgressIntervalMicros = 120'000;
constexpr qint64 kMaxChatPartBytes = 1'048'576;

// Counts what the body source hands out and reports it at most every 120 ms,
// then once at the end.
class UploadProgressReporter {
public:
    UploadProgressReporter(TimerSource& timers, UploadProgress callback, qint64 total)
        : m_timers(timers), m_callback(std::move(callback)), m_total(total)
    {
    }

    void markProgress(qint64 bytes)
    {
        m_sent += bytes;
        if (!m_callback || m_timer.isPending()) {
            return;
        }
        m_timer = m_timers.schedule(kProgressIntervalMicros, [this] { flushProgress(); });
    }

    void finish()
    {
        m_timer.cancel();
        if (m_callback) {
            m_callback(std::clamp<qint64>(m_sent, 0, m_total), m_total);
        }
    }

    void stop() { m_timer.cancel(); }

private:
    void flushProgress()
    {
        m_timer = TimerHandle();
        m_callback(std::clamp<qint64>(m_sent, 0, m_total), m_total);
    }

    TimerSource& m_timers;
    UploadProgress m_callback;
    qint64 m_total;
    qint64 m_sent = 0;
    TimerHandle m_timer;
};

// Whole files and every list path under "<field>_<index>"; one name may
// not stand for two files.
MultipartFiles resumableFiles(const MultipartFiles& files, const MultipartFileLists& lists)
{
    MultipartFiles merged;
    QSet<QString> names;
    const auto add = [&](const QString& name, const QString& path) {
        if (names.contains(name)) {
            throw InvalidArgumentValueError(QStringLiteral("fileLists"), name,
                                            QStringLiteral("Upload field name is used by another file"));
        }
        names.insert(name);
        merged.append({name, path});
    };
    for (const auto& [name, path] : files) {
        add(name, path);
    }
    for (const auto& [name, paths] : lists) {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            add(name + u'_' + QString::number(i), paths[i]);
        }
    }
    return merged;
}

MultipartFields withClientMessageId(MultipartFields fields, const QString& operationId)
{
    for (auto& field : fields) {
        if (field.first == u"client_message_id") {
            field.second = operationId;
            return fields;
        }
    }
    fields.append({QStringLiteral("client_message_id"), operationId});
    return fields;
}

std::optional<QString> fieldValue(const MultipartFields& fields, QStringView key)
{
    for (const auto& [name, value] : fields) {
        if (name == key) {
            return value;
        }
    }
    return std::nullopt;
}

QCoro::Task<JsonObject> uploadCapabilities(std::shared_ptr<TolvaneApi> self)
{
    try {
        co_return co_await self->getJson(QStringLiteral("/messages/uploads/"));
    } catch (const TolvaneApiException& error) {
        if (error.statusCode() != 404) {
            throw;
        }
    }
    co_return JsonObject();
}

QCoro::Task<JsonObject> resumablePublication(std::shared_ptr<TolvaneApi> self, QString method, QString path,
                                             ApiAuthContext context, MultipartFields fields, MultipartFiles files,
                                             MultipartFileLists lists, UploadProgress onProgress)
{
    const std::optional<QString> operationId = fieldValue(fields, u"publication_operation_id");
    if (!operationId || !publication_upload::validOperationId(*operationId)) {
        throw TolvaneApiException(400, QStringLiteral("invalid_publication_operation_id"));
    }
    const MultipartFiles merged = resumableFiles(files, lists);
    const std::shared_ptr<ChatResumableUploadFactory> factory = self->chatResumableUploadFactory();
    if (!factory) {
        throw StateError(QStringLiteral("Resumable publication uploads are not available"));
    }
    TimerSource* timers = &self->timers();
    ChatUploadDelay delay = [timers](qint64 micros) { return timers->sleep(micros); };
    std::unique_ptr<ChatResumableUpload> upload
        = factory->create(self, publication_upload::kPreparationBudgetMicros, std::move(delay));
    std::weak_ptr<TolvaneApi> weak = self;
    const qint64 generation = context.generation;
    std::function<bool()> isCurrent = [weak, generation] {
        const auto api = weak.lock();
        return api && api->authGeneration() == generation;
    };
    const QString target = method == u"PATCH" ? QStringLiteral("PATCH ") + path : path;
    co_return co_await upload->send(target, withClientMessageId(std::move(fields), *operationId), merged,
                                    std::move(isCurrent), std::move(onProgress));
}

QCoro::Task<JsonObject> sendMultipart(std::shared_ptr<TolvaneApi> self, QString method, QString path,
                                      ApiAuthContext context, VeskNetworkRoute route,
                                      std::shared_ptr<const MultipartPlan> plan, UploadProgress onProgress)
{
    ApiRequestOptions options;
    options.contentType = plan->contentType();
    options.route = std::move(route);
    std::shared_ptr<HttpRequest> request = co_await self->request(method, path, context, options);
    auto progress = std::make_shared<UploadProgressReporter>(self->timers(), std::move(onProgress), plan->total);
    std::exception_ptr failure;
    try {
        std::weak_ptr<UploadProgressReporter> weakProgress = progress;
        request->setBody(std::make_shared<MultipartBodySource>(plan, [weakProgress](qint64 bytes) {
            if (const auto reporter = weakProgress.lock()) {
                reporter->markProgress(bytes);
            }
        }));
        std::shared_ptr<HttpResponse> response = co_await request->send();
        progress->finish();
        const ApiReadOptions options{.boundedByDeadline = true, .timeoutMicros = {}};
        QCoro::Task<JsonObject> reading = self->read(response, options);
        co_return co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    progress->stop();
    request->abort(failure);
    std::rethrow_exception(failure);
}

QCoro::Task<JsonObject> multipartImpl(std::shared_ptr<TolvaneApi> self, QString method, QString path,
                                      ApiAuthContext context, MultipartFields fields, VeskNetworkRoute route,
                                      MultipartFiles files, MultipartFileSlices slices, MultipartFileLists lists,
                                      UploadProgress onProgress)
{
    auto plan = std::make_shared<const MultipartPlan>(MultipartPlan::build(
        multipartBoundary(SecureRandom::secure(), fields), fields, files, slices, lists));
    if (publication_upload::gateApplies(path, *plan, !slices.isEmpty())) {
        if (plan->fileBytes() > publication_upload::kMaxPublicationBytes) {
            throw TolvaneApiException(413, QStringLiteral("publication_total_bytes_exceeded"));
        }
        const JsonObject capabilities = co_await uploadCapabilities(self);
        self->ensureCurrentAuthContext(context);
        if (publication_upload::offersResumable(capabilities)) {
            co_return co_await resumablePublication(self, method, path, context, std::move(fields), std::move(files),
                                                    std::move(lists), std::move(onProgress));
        }
        publication_upload::checkSingleRequest(path, *plan);
    }
    co_return co_await sendMultipart(self, method, path, context, std::move(route), plan, std::move(onProgress));
}

QCoro::Task<JsonObject> guardedMultipart(std::shared_ptr<TolvaneApi> self, QString method, QString path,
                                         MultipartFields fields, MultipartFiles files, MultipartFileSlices slices,
                                         MultipartFileLists lists, UploadProgress onProgress)
{
    const ApiAuthContext context = self->captureAuthContext();
    TolvaneApi::RouteAction routeAction = [self, method, path, context, fields, files, slices, lists,
                                           onProgress](VeskNetworkRoute route) {
        return self->multipart(method, path, context, fields, std::move(route), files, slices, lists, onProgress);
    };
    std::function<QCoro::Task<JsonObject>()> action = [self, routeAction] { return self->guardMutation(routeAction); };
    return self->runWithAuthContext<JsonObject>(context, std::move(action));
}

} // namespace

QCoro::Task<JsonObject> TolvaneApi::multipart(QString method, QString path, ApiAuthContext authContext,
                                              MultipartFields fields, VeskNetworkRoute route, MultipartFiles files,
                                              MultipartFileSlices fileSlices, MultipartFileLists fileLists,
                                              UploadProgress onProgress)
{
    return multipartImpl(shared_from_this(), std::move(method), std::move(path), std::move(authContext),
                         std::move(fields), std::move(route), std::move(files), std::move(fileSlices),
                         std::move(fileLists), std::move(onProgress));
}

QCoro::Task<JsonObject> TolvaneApi::postMultipart(QString path, MultipartFiles files, MultipartFields fields,
                                                  MultipartFileLists fileLists, UploadProgress onProgress)
{
    return guardedMultipart(shared_from_this(), QStringLiteral("POST"), std::move(path), std::move(fields),
                            std::move(files), {}, std::move(fileLists), std::move(onProgress));
}

QCoro::Task<JsonObject> TolvaneApi::patchMultipart(QString path, MultipartFiles files, MultipartFields fields,
                                                   MultipartFileLists fileLists)
{
    return guardedMultipart(shared_from_this(), QStringLiteral("PATCH"), std::move(path), std::move(fields),
                            std::move(files), {}, std::move(fileLists), {});
}

QCoro::Task<JsonObject> TolvaneApi::postChatUploadPart(QString path, QString filePath, qint64 length, qint64 start,
                                                       QString sha256)
{
    if (start < 0 || length < 1 || length > kMaxChatPartBytes) {
        throw ArgumentError(QStringLiteral("Invalid chat upload part"));
    }
    MultipartFileSlices slices{{QStringLiteral("part"), MultipartFileSlice{length, std::move(filePath), start}}};
    return guardedMultipart(shared_from_this(), QStringLiteral("POST"), std::move(path),
                            {{QStringLiteral("sha256"), std::move(sha256)}}, {}, std::move(slices), {}, {});
}

} // namespace vesk
