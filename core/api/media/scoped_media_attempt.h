#pragma once

#include "core/api/api_auth_context.h"
#include "core/api/media/content_media_response.h"
#include "core/api/tolvane_api.h"
#include "core/util/async/cancellation_token.h"
#include "core/util/async/timer_source.h"

#include <exception>

namespace vesk {

class HttpRequest;
class HttpResponse;

// One open attempt of a scoped medium on one route: its request and answer,
// its place in the client's set of content cancel functions, and the body
// stream handed to the consumer. Cancelling is idempotent and possible in
// every state; it always ends with the attempt out of the client's set.
class ScopedMediaAttempt final : public std::enable_shared_from_this<ScopedMediaAttempt> {
public:
    ScopedMediaAttempt(std::shared_ptr<TolvaneApi> api, ApiAuthContext context, std::function<bool()> isActive);
    ~ScopedMediaAttempt();

    ScopedMediaAttempt(const ScopedMediaAttempt&) = delete;
    ScopedMediaAttempt& operator=(const ScopedMediaAttempt&) = delete;

    // The client is open, the context current and the caller still wants it.
    [[nodiscard]] bool current() const;
    [[nodiscard]] bool isCancelled() const noexcept { return m_cancelled; }
    [[nodiscard]] CancellationToken cancellation() const { return m_cancellation.token(); }

    // Puts the cancel function into the client's set and returns it.
    [[nodiscard]] std::function<void()> registerInClient();
    void cancel();

    void setRequest(std::shared_ptr<HttpRequest> request) { m_request = std::move(request); }
    void setResponse(std::shared_ptr<HttpResponse> response) { m_response = std::move(response); }
    // Content media end at the latest this long after their answer arrived.
    void startLifetime(qint64 micros);
    [[nodiscard]] std::shared_ptr<ContentMediaStream> stream();

    // The stream's read (ScopedMediaStream forwards here).
    [[nodiscard]] static QCoro::Task<std::optional<QByteArray>> next(std::shared_ptr<ScopedMediaAttempt> self);

    static constexpr qint64 kIdleMicros = 30'000'000;

private:
    void cancelUpstream();
    void closeWith(std::exception_ptr error);
    [[nodiscard]] std::optional<QByteArray> deliverEnd();

    std::shared_ptr<TolvaneApi> m_api;
    ApiAuthContext m_context;
    std::function<bool()> m_isActive;
    std::shared_ptr<HttpRequest> m_request;
    std::shared_ptr<HttpResponse> m_response;
    CancellationSource m_cancellation;
    TimerHandle m_lifetime;
    TolvaneApi::CallbackId m_cancelId = 0;
    std::exception_ptr m_streamError;
    bool m_cancelled = false;
    bool m_done = false;
    bool m_listened = false;
    bool m_streamCreated = false;
    bool m_streamClosed = false;
    bool m_reading = false;
};

} // namespace vesk
