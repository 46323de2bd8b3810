#include "core/api/http/http_client.h"
#include "core/api/http/http_errors.h"
#include "core/api/media/content_media_response.h"
#include "core/api/media/first_party_chat_attachment.h"
#include "core/api/media/scoped_media_attempt.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/media/content_media_routes.h"
#include "core/util/async/timeout_error.h"
#include "core/util/async/with_cancellation.h"
#include "core/util/async/with_timeout.h"
#include "core/util/errors.h"
#include "core/util/text_checks.h"

#include <QRegularExpression>

namespace vesk {

namespace {

constexpr qint64 kFailoverAttemptMicros = 5'000'000;
constexpr qint64 kContentLifetimeMicros = 1'800'000'000;

TolvaneApiException mediaCancelled()
{
    return TolvaneApiException(0, QStringLiteral("media_cancelled"));
}

bool validRange(const QString& range)
{
    static const QRegularExpression pattern = anchoredRegex(u"bytes=(?:[0-9]+-[0-9]*|-[0-9]+)");
    return pattern.match(range).hasMatch();
}

bool sendableValidator(const QString& validator)
{
    static const QRegularExpression pattern = anchoredRegex(u"\"vesk-image-[0-9a-f]{64}\"");
    return pattern.match(validator).hasMatch();
}

std::optional<QString> headerText(const HttpResponse& response, const char* name)
{
    const std::optional<QByteArray> value = response.headers().value(name);
    return value ? std::optional<QString>(QString::fromUtf8(*value)) : std::nullopt;
}

// Waits for `task` until the attempt is cancelled ("media_cancelled") or
// the time left runs out (a TimeoutError).
template<typename T>
QCoro::Task<T> untilCancelled(std::shared_ptr<ScopedMediaAttempt> attempt, QCoro::Task<T> task, qint64 micros,
                              TimerSource& timers)
{
    try {
        QCoro::Task<T> cancellable = withCancellation(std::move(task), attempt->cancellation());
        co_return co_await withTimeout(std::move(cancellable), std::max<qint64>(micros, 0), timers,
                                       QStringLiteral("Scoped media open timed out"));
    } catch (const CancelledError&) {
        if (attempt->isCancelled()) {
            throw mediaCancelled();
        }
        throw;
    }
}

QUrl resolvedAgainst(const QUrl& uri, const QUrl& base)
{
    return uri.authority().isEmpty() ? base.resolved(uri) : uri;
}

QUrl mediaTarget(const QUrl& uri, const QUrl& base, bool chat)
{
    if (!chat) {
        return scopedContentMediaTarget(uri, base);
    }
    const QUrl resolved = resolvedAgainst(uri, base);
    if (resolved.hasQuery() || resolved.hasFragment() || resolved.toString(QUrl::FullyEncoded).contains(u'%')
        || !isAuthorizedFirstPartyChatAttachmentUri(resolved, base)) {
        throw FormatError(QStringLiteral("Untrusted chat media route"));
    }
    return resolved;
}

QCoro::Task<ContentMediaResponse> openOnRoute(std::shared_ptr<TolvaneApi> self, QUrl uri, ApiAuthContext context,
                                              bool chat, std::optional<QString> validator,
                                              std::function<bool()> isActive, QString method,
                                              TolvaneApi::MediaCancelRegistration registerCancel, qint64 timeout,
                                              std::optional<QString> range, VeskNetworkRoute route)
{
    if (method != u"GET" && method != u"HEAD") {
        throw ArgumentError(QStringLiteral("media method"));
    }
    if (range && !validRange(*range)) {
        throw ArgumentError(QStringLiteral("media range"));
    }
    const QUrl base = route.apiBaseUrl();
    const QUrl resolved = resolvedAgainst(uri, base);
    const QUrl target = mediaTarget(uri, base, chat);
    const bool revalidate = validator && !chat && !range && isScopedPostOriginalImage(resolved);

    auto attempt = std::make_shared<ScopedMediaAttempt>(self, context, isActive);
    if (!attempt->current()) {
        throw TolvaneApiException::staleAuthContext();
    }
    const std::function<void()> cancel = attempt->registerInClient();
    if (registerCancel) {
        registerCancel(cancel);
    }
    if (attempt->isCancelled()) {
        cancel();
        throw mediaCancelled();
    }

    std::exception_ptr failure;
    try {
        const qint64 started = self->monotonicNow();
        ApiRequestUriOptions options;
        options.authContext = context;
        options.client = self->mediaHttpClient();
        options.requestTimeoutMicros = timeout;
        QCoro::Task<std::shared_ptr<HttpRequest>> opening
            = self->requestUri(method, target, QStringLiteral("application/octet-stream"), options);
        std::shared_ptr<HttpRequest> request
            = co_await untilCancelled(attempt, std::move(opening), timeout, self->timers());
        attempt->setRequest(request);
        if (attempt->isCancelled() || !attempt->current()) {
            throw TolvaneApiException::staleAuthContext();
        }
        HttpHeaders& headers = request->headers();
        headers.set("accept", "*/*");
        headers.set("accept-encoding", "identity");
        headers.set("cache-control", revalidate ? "no-cache" : "no-store");
        if (revalidate) {
            headers.set("X-Vesk-Media-Cache", "revalidate");
            if (sendableValidator(*validator)) {
                headers.set("if-none-match", validator->toUtf8());
            }
        }
        if (range) {
            headers.set("range", range->toUtf8());
        }
        const qint64 left = timeout - (self->monotonicNow() - started);
        QCoro::Task<std::shared_ptr<HttpResponse>> sending = request->send();
        std::shared_ptr<HttpResponse> response
            = co_await untilCancelled(attempt, std::move(sending), left, self->timers());
        attempt->setResponse(response);
        if (attempt->isCancelled() || !attempt->current()) {
            throw TolvaneApiException::staleAuthContext();
        }
        if (!chat) {
            attempt->startLifetime(kContentLifetimeMicros);
        }
        ContentMediaResponse answer;
        answer.statusCode = response->statusCode();
        answer.contentLength = response->contentLength().value_or(-1);
        answer.contentType = headerText(*response, "content-type");
        answer.contentRange = headerText(*response, "content-range");
        if (revalidate) {
            answer.etag = headerText(*response, "etag");
        }
        answer.body = attempt->stream();
        answer.cancel = cancel;
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    cancel();
    std::rethrow_exception(failure);
}

bool isFailoverError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpIoError&) {
        return true;
    } catch (const TimeoutError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The caller's handle on a fail-over: cancels whichever attempt runs.
struct FailoverCancel {
    bool cancelled = false;
    std::function<void()> inner;
};

QCoro::Task<ContentMediaResponse> openWithFailover(std::shared_ptr<TolvaneApi> self, QUrl uri,
                                                   std::function<bool()> isActive, QString method,
                                                   TolvaneApi::MediaCancelRegistration registerCancel,
                                                   std::optional<QString> range, std::optional<QString> validator,
                                                   ApiAuthContext context, VeskNetworkRoute current,
                                                   VeskNetworkRoute fallback)
{
    auto outer = std::make_shared<FailoverCancel>();
    if (registerCancel) {
        registerCancel([outer] {
            outer->cancelled = true;
            if (outer->inner) {
                outer->inner();
            }
        });
    }
    const TolvaneApi::MediaCancelRegistration inner = [outer](std::function<void()> cancel) {
        outer->inner = cancel;
        if (outer->cancelled) {
            cancel();
        }
    };
    std::exception_ptr firstFailure;
    try {
        ContentMediaResponse first = co_await self->openScopedMediaOnRoute(
            uri, context, false, validator, isActive, method, inner, kFailoverAttemptMicros, range, current);
        if (first.statusCode != 502 && first.statusCode != 503 && first.statusCode != 504) {
            co_return first;
        }
        first.cancel();
    } catch (...) {
        firstFailure = std::current_exception();
    }
    if (firstFailure && !isFailoverError(firstFailure)) {
        std::rethrow_exception(firstFailure);
    }
    if (outer->cancelled || context.generation != self->authGeneration() || !isActive || !isActive()) {
        throw TolvaneApiException::staleAuthContext();
    }
    self->routeController().markFailure(current);
    ContentMediaResponse second = co_await self->openScopedMediaOnRoute(
        uri, context, false, validator, isActive, method, inner, kFailoverAttemptMicros, range, fallback);
    if (second.statusCode < 500) {
        self->routeController().markSuccess(fallback);
    }
    co_return second;
}

} // namespace

QCoro::Task<ContentMediaResponse> TolvaneApi::openScopedMediaOnRoute(
    QUrl uri, ApiAuthContext authContext, bool chat, std::optional<QString> imageCacheValidator,
    std::function<bool()> isActive, QString method, MediaCancelRegistration registerCancel, qint64 timeoutMicros,
    std::optional<QString> range, VeskNetworkRoute route)
{
    return openOnRoute(shared_from_this(), std::move(uri), std::move(authContext), chat,
                       std::move(imageCacheValidator), std::move(isActive), std::move(method),
                       std::move(registerCancel), timeoutMicros, std::move(range), std::move(route));
}

QCoro::Task<ContentMediaResponse> TolvaneApi::openScopedMedia(QUrl uri, std::function<bool()> isActive,
                                                              QString method, MediaCancelRegistration registerCancel,
                                                              std::optional<QString> range, bool chat,
                                                              std::optional<QString> imageCacheValidator)
{
    const ApiAuthContext context = captureAuthContext();
    const VeskNetworkRoute current = routeController().currentRoute();
    if (!chat) {
        const UrlOrigin origin = urlOrigin(current.apiBaseUrl());
        for (const VeskNetworkRoute& route : routeController().knownRoutes()) {
            if (urlOrigin(route.apiBaseUrl()) != origin) {
                return openWithFailover(shared_from_this(), std::move(uri), std::move(isActive), std::move(method),
                                        std::move(registerCancel), std::move(range), std::move(imageCacheValidator),
                                        context, current, route);
            }
        }
    }
    return openScopedMediaOnRoute(std::move(uri), context, chat, std::move(imageCacheValidator), std::move(isActive),
                                  std::move(method), std::move(registerCancel), requestTimeoutMicros(),
                                  std::move(range), current);
}

QCoro::Task<ContentMediaResponse> TolvaneApi::openContentMedia(QUrl uri, std::function<bool()> isCurrent,
                                                               QString method, MediaCancelRegistration onCancelReady,
                                                               std::optional<QString> range,
                                                               std::optional<QString> imageCacheValidator)
{
    return openScopedMedia(std::move(uri), std::move(isCurrent), std::move(method), std::move(onCancelReady),
                           std::move(range), false, std::move(imageCacheValidator));
}

QCoro::Task<ContentMediaResponse> TolvaneApi::openChatMedia(QUrl uri, std::function<bool()> isCurrent,
                                                            QString method, MediaCancelRegistration onCancelReady,
                                                            std::optional<QString> range)
{
    return openScopedMedia(std::move(uri), std::move(isCurrent), std::move(method), std::move(onCancelReady),
                           std::move(range), true, std::nullopt);
}

} // namespace vesk
