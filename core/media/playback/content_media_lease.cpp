#include "core/media/playback/content_media_lease.h"

#include "core/api/tolvane_api.h"
#include "core/media/media_download_gate.h"
#include "core/media/media_playback_priority.h"
#include "core/media/playback/content_media_lease_state.h"
#include "core/media/scoped_media_access_denied.h"
#include "core/media/video_transfer_probe.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/timeout_error.h"
#include "core/util/async/timer_source.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/secure_bytes.h"

#include <cstring>

namespace vesk {

namespace {

// Forwards every chunk, error and end unchanged; measures on the way.
class ProbedMediaStream final : public ContentMediaStream {
public:
    ProbedMediaStream(std::shared_ptr<ContentMediaStream> inner, std::shared_ptr<VideoTransferProbe> probe)
        : m_inner(std::move(inner)), m_probe(std::move(probe))
    {
    }

    QCoro::Task<std::optional<QByteArray>> next() override { return pull(m_inner, m_probe); }
    void cancel() override { m_inner->cancel(); }

private:
    static QCoro::Task<std::optional<QByteArray>> pull(std::shared_ptr<ContentMediaStream> inner,
                                                       std::shared_ptr<VideoTransferProbe> probe)
    {
        QCoro::Task<std::optional<QByteArray>> reading = inner->next();
        std::optional<QByteArray> chunk = co_await std::move(reading);
        if (chunk) {
            probe->addBytes(chunk->size(), probe->now());
        } else {
            probe->finish(probe->now());
        }
        co_return chunk;
    }

    std::shared_ptr<ContentMediaStream> m_inner;
    std::shared_ptr<VideoTransferProbe> m_probe;
};

bool isAccessDenied(int status)
{
    return status == 401 || status == 403 || status == 404 || status == 410;
}

} // namespace

StateError mediaAccountChanged()
{
    return StateError(QStringLiteral("media_account_changed"));
}

bool ContentMediaLease::State::isCurrent() const
{
    return !closed && (!options.isCurrentAccount || options.isCurrentAccount());
}

quint64 ContentMediaLease::State::addCloseHook(std::function<void()> hook)
{
    const quint64 id = ++nextId;
    closeHooks.emplace(id, std::move(hook));
    return id;
}

void ContentMediaLease::State::releaseResponse(const Response& response)
{
    const auto held = openResponses.find(response.get());
    if (held == openResponses.end()) {
        return;
    }
    const MediaPlaybackPriority::Release releaseRead = held->second.releaseRead;
    openResponses.erase(held);
    if (releaseRead) {
        releaseRead();
    }
    if (response->cancel) {
        response->cancel();
    }
}

QString mediaContentTypeEssence(const std::optional<QString>& contentType)
{
    if (!contentType) {
        return {};
    }
    return contentType->section(u';', 0, 0).trimmed().toLower();
}

bool isProbedVideoBody(const QUrl& uri, const std::optional<QString>& contentType)
{
    const QString essence = mediaContentTypeEssence(contentType);
    if (essence.startsWith(u"video/")) {
        return true;
    }
    const QString path = uri.path(QUrl::FullyEncoded);
    return essence == u"application/octet-stream"
        && (path.endsWith(u".mp4") || path.endsWith(u".ts") || path.endsWith(u"/video/"));
}

ContentMediaLease::ContentMediaLease(ContentMediaLeaseServices services, Options options)
    : m_state(std::make_shared<State>(std::move(services), std::move(options)))
{
}

ContentMediaLease::~ContentMediaLease() = default;

bool ContentMediaLease::isCurrent() const
{
    return m_state->isCurrent();
}

bool ContentMediaLease::isForegroundPlayback() const
{
    return !m_state->options.foregroundPlayback || m_state->options.foregroundPlayback();
}

bool ContentMediaLease::isChat() const
{
    return m_state->options.chat;
}

bool ContentMediaLease::isClosed() const
{
    return m_state->closed;
}

int ContentMediaLease::openResponseCount() const
{
    return int(m_state->openResponses.size());
}

int ContentMediaLease::pendingOpenCount() const
{
    return int(m_state->pendingCancels.size());
}

const ContentMediaLeaseServices& ContentMediaLease::services() const
{
    return m_state->services;
}

ContentMediaLease::Predicate ContentMediaLease::currentCheck() const
{
    const std::weak_ptr<State> weak = m_state;
    return [weak] {
        const std::shared_ptr<State> state = weak.lock();
        return state && state->isCurrent();
    };
}

QCoro::Task<ContentMediaLease::Response> ContentMediaLease::open(QUrl uri, OpenOptions options)
{
    return State::open(m_state, std::move(uri), std::move(options));
}

QCoro::Task<ContentMediaLease::Response> ContentMediaLease::State::open(std::shared_ptr<State> state, QUrl uri,
                                                                        OpenOptions options)
{
    if (!state->isCurrent()) {
        throw mediaAccountChanged();
    }
    const bool get = options.method == u"GET";
    MediaPlaybackPriority::Release releaseRead;
    if (get) {
        releaseRead = state->services.api->mediaPlaybackPriority().acquire();
    }
    const quint64 id = ++state->nextId;
    ContentMediaResponse answer;
    try {
        if (state->options.chat && state->options.cachedRange && get && options.range) {
            QCoro::Task<ContentMediaResponse> cached = state->options.cachedRange(uri, *options.range);
            answer = co_await std::move(cached);
            if (options.onCancelReady && answer.cancel) {
                options.onCancelReady(answer.cancel);
            }
        } else {
            const std::weak_ptr<State> weak = state;
            const CancelReady onCancelReady = options.onCancelReady;
            const TolvaneApi::MediaCancelRegistration registerCancel = [weak, id,
                                                                        onCancelReady](std::function<void()> cancel) {
                const std::shared_ptr<State> held = weak.lock();
                if (held) {
                    held->pendingCancels.emplace(id, cancel);
                }
                if (onCancelReady) {
                    onCancelReady(cancel);
                }
                if (!held || !held->isCurrent()) {
                    cancel();
                }
            };
            const Predicate stillWanted = [weak] {
                const std::shared_ptr<State> held = weak.lock();
                return held && held->isCurrent();
            };
            const std::shared_ptr<TolvaneApi> api = state->services.api;
            QCoro::Task<ContentMediaResponse> opening = state->options.chat
                ? api->openChatMedia(uri, stillWanted, options.method, registerCancel, options.range)
                : api->openContentMedia(uri, stillWanted, options.method, registerCancel, options.range,
                                        options.imageCacheValidator);
            answer = co_await std::move(opening);
        }
    } catch (...) {
        if (releaseRead) {
            releaseRead();
        }
        state->pendingCancels.erase(id);
        throw;
    }
    state->pendingCancels.erase(id);
    if (!state->isCurrent()) {
        if (releaseRead) {
            releaseRead();
        }
        if (answer.cancel) {
            answer.cancel();
        }
        throw mediaAccountChanged();
    }
    if (!state->options.chat && get && (answer.statusCode == 200 || answer.statusCode == 206) && answer.body
        && state->services.estimate && isProbedVideoBody(uri, answer.contentType)) {
        const Clock* clock = state->services.clock ? state->services.clock : &SystemClock::system();
        auto probe = std::make_shared<VideoTransferProbe>(*state->services.estimate,
                                                          [clock] { return clock->now().millis(); });
        answer.body = std::make_shared<ProbedMediaStream>(std::move(answer.body), std::move(probe));
    }
    auto response = std::make_shared<ContentMediaResponse>(std::move(answer));
    state->openResponses.emplace(response.get(), OpenResponse{response, std::move(releaseRead)});
    co_return response;
}

QCoro::Task<ContentMediaLease::Response> ContentMediaLease::open(QUrl uri)
{
    return State::open(m_state, std::move(uri), OpenOptions());
}

void ContentMediaLease::release(const Response& response)
{
    if (response) {
        m_state->releaseResponse(response);
    }
}

void ContentMediaLease::close()
{
    State& state = *m_state;
    if (state.closed) {
        return;
    }
    state.closed = true;
    const auto hooks = std::exchange(state.closeHooks, {});
    for (const auto& [id, hook] : hooks) {
        hook();
    }
    const auto cancels = std::exchange(state.pendingCancels, {});
    for (const auto& [id, cancel] : cancels) {
        cancel();
    }
    const auto responses = state.openResponses;
    for (const auto& [key, held] : responses) {
        state.releaseResponse(held.response);
    }
}

QCoro::Task<ScopedImageRepresentation> ContentMediaLease::imageRepresentation(QUrl uri, Predicate isForeground,
                                                                             std::optional<QString> validator)
{
    const std::shared_ptr<State> state = m_state;
    std::function<QCoro::Task<ScopedImageRepresentation>()> read = [state, uri, isForeground, validator] {
        return State::readImage(state, uri, isForeground, validator);
    };
    MediaDownloadGate* gate = state->services.gate;
    if (!gate) {
        return read();
    }
    return gate->run<ScopedImageRepresentation>(std::move(read), isForeground);
}

QCoro::Task<QByteArray> ContentMediaLease::imageBytes(QUrl uri)
{
    QCoro::Task<ScopedImageRepresentation> reading = imageRepresentation(std::move(uri), {});
    ScopedImageRepresentation image = co_await std::move(reading);
    co_return image.bytes.value_or(QByteArray());
}

QCoro::Task<ScopedImageRepresentation> ContentMediaLease::State::readImage(std::shared_ptr<State> state, QUrl uri,
                                                                          Predicate isForeground,
                                                                          std::optional<QString> validator)
{
    if (!state->isCurrent()) {
        throw mediaAccountChanged();
    }
    struct Read {
        OneShot<ScopedImageRepresentation> result;
        std::function<void()> cancel;
        TimerHandle stall;

        void abort(std::exception_ptr error)
        {
            if (result.isCompleted()) {
                return;
            }
            result.fail(std::move(error));
            if (cancel) {
                cancel();
            }
        }
    };
    auto read = std::make_shared<Read>();
    TimerSource& timers = *state->services.timers;
    const qint64 limit = isForeground ? kForegroundImageDeadlineMicros : kImageDeadlineMicros;
    TimerHandle deadline = timers.schedule(limit, [read, limit] {
        read->abort(std::make_exception_ptr(TimeoutError(QStringLiteral("content_image_deadline"), limit)));
    });
    const quint64 hook = state->addCloseHook([read] { read->abort(std::make_exception_ptr(mediaAccountChanged())); });
    const CancelReady registerCancel = [read](std::function<void()> cancel) {
        read->cancel = cancel;
        if (read->result.isCompleted()) {
            cancel();
        }
    };
    std::function<void()> progress;
    if (isForeground) {
        TimerSource* source = &timers;
        progress = [read, source] {
            read->stall.cancel();
            read->stall = source->schedule(kImageStallMicros, [read] {
                read->abort(
                    std::make_exception_ptr(TimeoutError(QStringLiteral("content_image_stalled"), kImageStallMicros)));
            });
        };
    }
    [[maybe_unused]] QCoro::Task<void> running = settleImage(state, read->result, uri, validator, registerCancel,
                                                             progress);
    std::exception_ptr failure;
    ScopedImageRepresentation image;
    try {
        QCoro::Task<ScopedImageRepresentation> waiting = read->result.wait();
        image = co_await std::move(waiting);
    } catch (...) {
        failure = std::current_exception();
    }
    deadline.cancel();
    read->stall.cancel();
    state->closeHooks.erase(hook);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return image;
}

QCoro::Task<void> ContentMediaLease::State::settleImage(std::shared_ptr<State> state,
                                                        OneShot<ScopedImageRepresentation> result, QUrl uri,
                                                        std::optional<QString> validator, CancelReady registerCancel,
                                                        std::function<void()> progress)
{
    try {
        QCoro::Task<ScopedImageRepresentation> body = readImageBody(state, uri, validator, registerCancel, progress);
        ScopedImageRepresentation image = co_await std::move(body);
        if (result.isCompleted()) {
            if (image.bytes) {
                wipeBytes(*image.bytes);
            }
            co_return;
        }
        result.complete(std::move(image));
    } catch (...) {
        if (!result.isCompleted()) {
            result.fail(std::current_exception());
        }
    }
}

QCoro::Task<ScopedImageRepresentation> ContentMediaLease::State::readImageBody(std::shared_ptr<State> state, QUrl uri,
                                                                              std::optional<QString> validator,
                                                                              CancelReady registerCancel,
                                                                              std::function<void()> progress)
{
    OpenOptions options;
    options.imageCacheValidator = validator;
    options.onCancelReady = registerCancel;
    QCoro::Task<Response> opening = open(state, uri, std::move(options));
    const Response response = co_await std::move(opening);
    // Both wipe what they hold however the read ends, a dropped coroutine
    // frame included.
    SecureBytes buffer;
    struct WipedChunks {
        QList<QByteArray> parts;
        ~WipedChunks()
        {
            for (QByteArray& part : parts) {
                wipeBytes(part);
            }
        }
    } chunks;
    std::exception_ptr failure;
    ScopedImageRepresentation image;
    try {
        const int status = response->statusCode;
        if (status == 304 && validator && !validator->isEmpty() && response->etag == validator
            && state->isCurrent()) {
            image.validator = validator;
        } else if (isAccessDenied(status)) {
            throw ScopedMediaAccessDenied(QStringLiteral("media_access_denied"));
        } else if (status != 200 || response->contentLength > kMaxImageBytes || !response->body) {
            throw StateError(QStringLiteral("media_unavailable"));
        } else {
            const bool known = response->contentLength >= 0;
            const qint64 capacity = known ? response->contentLength : kMaxImageBytes;
            if (known) {
                buffer = SecureBytes(qsizetype(response->contentLength));
            }
            qint64 filled = 0;
            if (progress) {
                progress();
            }
            while (true) {
                QCoro::Task<std::optional<QByteArray>> reading = response->body->next();
                std::optional<QByteArray> chunk = co_await std::move(reading);
                if (!chunk) {
                    break;
                }
                const qint64 size = chunk->size();
                if (!state->isCurrent() || filled + size > capacity) {
                    wipeBytes(*chunk);
                    throw StateError(QStringLiteral("media_limit"));
                }
                if (known) {
                    if (size > 0) {
                        std::memcpy(buffer.data() + filled, chunk->constData(), size_t(size));
                    }
                    wipeBytes(*chunk);
                } else {
                    chunks.parts.append(std::move(*chunk));
                }
                filled += size;
                if (progress) {
                    progress();
                }
            }
            if (!state->isCurrent() || (known && filled != buffer.size())) {
                throw StateError(QStringLiteral("media_incomplete"));
            }
            QByteArray bytes;
            if (known) {
                bytes = QByteArray(buffer.view().data(), buffer.size());
                buffer.wipe();
            } else {
                bytes.reserve(qsizetype(filled));
                for (QByteArray& part : chunks.parts) {
                    bytes.append(part);
                    wipeBytes(part);
                }
            }
            image.bytes = std::move(bytes);
            image.validator = response->etag;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    state->releaseResponse(response);
    if (failure) {
        buffer.wipe();
        std::rethrow_exception(failure);
    }
    co_return image;
}

ContentMediaLeaseFactory::ContentMediaLeaseFactory(ContentMediaLeaseServices services)
    : m_services(std::move(services))
{
}

ContentMediaLeaseFactory::~ContentMediaLeaseFactory() = default;

std::shared_ptr<ContentMediaLease> ContentMediaLeaseFactory::openLease(ContentMediaLease::Predicate isCurrent)
{
    return std::make_shared<ContentMediaLease>(m_services, ContentMediaLease::Options{std::move(isCurrent)});
}

} // namespace vesk
