#include "core/api/media/scoped_media_attempt.h"

#include "core/api/http/http_client.h"
#include "core/api/tolvane_api_exception.h"
#include "core/util/async/with_timeout.h"
#include "core/util/errors.h"

namespace vesk {

namespace {

TolvaneApiException mediaCancelled()
{
    return TolvaneApiException(0, QStringLiteral("media_cancelled"));
}

class ScopedMediaStream final : public ContentMediaStream {
public:
    explicit ScopedMediaStream(std::shared_ptr<ScopedMediaAttempt> attempt) : m_attempt(std::move(attempt)) {}

    QCoro::Task<std::optional<QByteArray>> next() override { return ScopedMediaAttempt::next(m_attempt); }
    void cancel() override { m_attempt->cancel(); }

private:
    std::shared_ptr<ScopedMediaAttempt> m_attempt;
};

} // namespace

ContentMediaStream::~ContentMediaStream() = default;

ScopedMediaAttempt::ScopedMediaAttempt(std::shared_ptr<TolvaneApi> api, ApiAuthContext context,
                                       std::function<bool()> isActive)
    : m_api(std::move(api)), m_context(std::move(context)), m_isActive(std::move(isActive))
{
}

ScopedMediaAttempt::~ScopedMediaAttempt()
{
    // Nobody holds the medium any more: release what it still has.
    if (!m_cancelled) {
        cancelUpstream();
        m_api->removeContentRequestCancel(m_cancelId);
    }
}

bool ScopedMediaAttempt::current() const
{
    return !m_api->isClosed() && m_context.generation == m_api->authGeneration() && m_isActive && m_isActive();
}

std::function<void()> ScopedMediaAttempt::registerInClient()
{
    std::weak_ptr<ScopedMediaAttempt> weak = weak_from_this();
    m_cancelId = m_api->addContentRequestCancel([weak] {
        if (const auto attempt = weak.lock()) {
            attempt->cancel();
        }
    });
    std::shared_ptr<ScopedMediaAttempt> self = shared_from_this();
    return [self] { self->cancel(); };
}

void ScopedMediaAttempt::cancelUpstream()
{
    if (m_request) {
        m_request->abort(std::make_exception_ptr(mediaCancelled()));
    }
    if (m_response) {
        // Reading or not, the rest of the body goes and the connection with it.
        m_listened = true;
        m_response->cancel();
    }
}

void ScopedMediaAttempt::cancel()
{
    // Keeps the attempt alive while the callbacks below run.
    const std::shared_ptr<ScopedMediaAttempt> keep = shared_from_this();
    cancelUpstream();
    if (m_cancelled) {
        return;
    }
    m_cancelled = true;
    m_lifetime.cancel();
    m_cancellation.cancel(QStringLiteral("media_cancelled"));
    if (m_streamCreated && !m_streamClosed && !m_done) {
        closeWith(std::make_exception_ptr(mediaCancelled()));
    }
    m_api->removeContentRequestCancel(m_cancelId);
}

void ScopedMediaAttempt::closeWith(std::exception_ptr error)
{
    m_done = true;
    m_streamClosed = true;
    m_streamError = std::move(error);
}

void ScopedMediaAttempt::startLifetime(qint64 micros)
{
    std::weak_ptr<ScopedMediaAttempt> weak = weak_from_this();
    m_lifetime = m_api->timers().schedule(micros, [weak] {
        if (const auto attempt = weak.lock()) {
            attempt->cancel();
        }
    });
}

std::shared_ptr<ContentMediaStream> ScopedMediaAttempt::stream()
{
    m_streamCreated = true;
    return std::make_shared<ScopedMediaStream>(shared_from_this());
}

std::optional<QByteArray> ScopedMediaAttempt::deliverEnd()
{
    if (m_streamError) {
        std::exception_ptr error = std::exchange(m_streamError, nullptr);
        std::rethrow_exception(error);
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> ScopedMediaAttempt::next(std::shared_ptr<ScopedMediaAttempt> self)
{
    if (self->m_reading) {
        throw StateError(QStringLiteral("A scoped media stream has one reader at a time"));
    }
    if (self->m_streamClosed || self->m_cancelled || !self->m_response) {
        co_return self->deliverEnd();
    }
    self->m_listened = true;
    self->m_reading = true;
    std::optional<QByteArray> chunk;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<QByteArray>> read = self->m_response->next(std::nullopt);
        chunk = co_await withTimeout(std::move(read), kIdleMicros, self->m_api->timers(),
                                     QStringLiteral("Media body idle timeout"));
    } catch (...) {
        failure = std::current_exception();
    }
    self->m_reading = false;
    if (failure) {
        if (!self->m_cancelled && !self->m_done) {
            self->closeWith(failure);
            self->cancel();
        }
        co_return self->deliverEnd();
    }
    if (!chunk) {
        if (!self->m_cancelled && !self->m_done && self->current()) {
            self->m_done = true;
            self->m_streamClosed = true;
        }
        // Releases the attempt; a medium no longer current ends cancelled.
        self->cancel();
        co_return self->deliverEnd();
    }
    if (self->m_cancelled || !self->current()) {
        self->cancel();
        co_return self->deliverEnd();
    }
    co_return chunk;
}

} // namespace vesk
