#include "core/api/http/http_body_source.h"
#include "core/api/http/http_client.h"
#include "core/api/http/http_errors.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/api/tolvane_api_templates.h"
#include "core/json/json_writer.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/timeout_error.h"
#include "core/util/async/with_timeout.h"

#include <QTimeZone>

namespace vesk {

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;

std::shared_ptr<HttpBodySource> jsonBody(const JsonObject& body)
{
    return std::make_shared<BytesBodySource>(writeJson(body));
}

TimeoutError jsonDeadlineExceeded(qint64 micros)
{
    return TimeoutError(QStringLiteral("JSON request deadline exceeded"), micros);
}

// The send-and-read road of one JSON request; every failure goes to `fail`.
QCoro::Task<void> driveJsonRequest(std::shared_ptr<TolvaneApi> self, std::shared_ptr<HttpRequest> request,
                                   std::optional<JsonObject> body, OneShot<JsonObject> result,
                                   std::function<void(std::exception_ptr)> fail,
                                   std::function<void()> finish)
{
    try {
        if (body) {
            request->setBody(jsonBody(*body));
        }
        std::shared_ptr<HttpResponse> response = co_await request->send();
        if (result.isCompleted()) {
            response->cancel();
            co_return;
        }
        const ApiReadOptions options{.boundedByDeadline = true, .timeoutMicros = std::nullopt};
        QCoro::Task<JsonObject> reading = self->read(response, options);
        JsonObject object = co_await std::move(reading);
        if (!result.isCompleted()) {
            finish();
            result.complete(std::move(object));
        }
    } catch (...) {
        fail(std::current_exception());
    }
}

QCoro::Task<JsonObject> jsonWithinDeadlineImpl(std::shared_ptr<TolvaneApi> self, QString method, QString path,
                                               ApiAuthContext context, qint64 deadline, VeskNetworkRoute route,
                                               std::optional<JsonObject> body)
{
    const qint64 left = deadline - self->monotonicNow();
    if (left <= 0) {
        throw jsonDeadlineExceeded(0);
    }
    ApiRequestOptions options;
    options.requestTimeoutMicros = left;
    options.route = route;
    std::shared_ptr<HttpRequest> request = co_await self->request(method, path, context, options);

    OneShot<JsonObject> result;
    auto timer = std::make_shared<TimerHandle>();
    auto abortId = std::make_shared<TolvaneApi::CallbackId>(0);
    std::weak_ptr<TolvaneApi> weakSelf = self;
    const auto finish = [timer, abortId, weakSelf] {
        timer->cancel();
        if (const auto api = weakSelf.lock()) {
            api->removeActiveRequestAbort(*abortId);
        }
    };
    std::function<void(std::exception_ptr)> fail = [result, finish, request](std::exception_ptr error) mutable {
        if (result.isCompleted()) {
            return;
        }
        finish();
        request->abort(error);
        result.fail(error);
    };
    *abortId = self->addActiveRequestAbort(
        [fail]() mutable { fail(std::make_exception_ptr(TolvaneApiException::clientClosed())); });
    const qint64 remaining = std::max<qint64>(0, deadline - self->monotonicNow());
    *timer = self->timers().schedule(remaining, [fail, remaining]() mutable {
        fail(std::make_exception_ptr(jsonDeadlineExceeded(remaining)));
    });

    // Runs on its own; its late outcome after the timer or a close is dropped.
    [[maybe_unused]] QCoro::Task<void> road = driveJsonRequest(self, request, std::move(body), result, fail, finish);
    co_return co_await result.wait();
}

QCoro::Task<JsonObject> postAction(std::shared_ptr<TolvaneApi> self, QString path, ApiAuthContext context,
                                   std::optional<JsonObject> body, qint64 timeout, qint64 deadline,
                                   VeskNetworkRoute route)
{
    const auto exceeded = [timeout] { return TimeoutError(QStringLiteral("POST request deadline exceeded"), timeout); };
    if (deadline - self->monotonicNow() <= 0) {
        throw exceeded();
    }
    ApiRequestOptions options;
    options.requestTimeoutMicros = deadline - self->monotonicNow();
    options.route = route;
    std::shared_ptr<HttpRequest> request = co_await self->request(QStringLiteral("POST"), path, context, options);
    std::exception_ptr failure;
    try {
        request->setBody(jsonBody(body.value_or(JsonObject())));
        qint64 left = deadline - self->monotonicNow();
        if (left <= 0) {
            throw exceeded();
        }
        std::shared_ptr<HttpResponse> response
            = co_await withTimeout(request->send(), left, self->timers(), QStringLiteral("POST request deadline exceeded"));
        left = deadline - self->monotonicNow();
        if (left <= 0) {
            throw exceeded();
        }
        const ApiReadOptions options{.boundedByDeadline = false, .timeoutMicros = left};
        QCoro::Task<JsonObject> reading = withTimeout(self->read(response, options), left, self->timers(),
                                                      QStringLiteral("POST request deadline exceeded"));
        co_return co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    request->abort(failure);
    std::rethrow_exception(failure);
}

QCoro::Task<JsonObject> guardMutationImpl(std::shared_ptr<TolvaneApi> self, TolvaneApi::RouteAction action)
{
    const VeskNetworkRoute route = self->routeController().currentRoute();
    std::exception_ptr error;
    try {
        JsonObject result = co_await action(route);
        self->routeController().markSuccess(route);
        co_return result;
    } catch (...) {
        error = std::current_exception();
    }
    try {
        std::rethrow_exception(error);
    } catch (const TolvaneApiException&) {
        if (self->isRetryableGetError(error)) {
            self->routeController().markFailure(route);
        }
        throw;
    } catch (const TimeoutError&) {
        self->routeController().markFailure(route);
        throw TolvaneApiException(0, QStringLiteral("network_timeout"));
    } catch (const HttpIoError&) {
        self->routeController().markFailure(route);
        throw TolvaneApiException(0, QStringLiteral("network_error"));
    }
}

QCoro::Task<JsonObject> logoutAction(std::shared_ptr<TolvaneApi> self, QString authScheme,
                                     std::optional<QString> sessionId, std::optional<QString> token, JsonObject body,
                                     VeskNetworkRoute route)
{
    const QUrl uri = parseStrictUrl(TolvaneApi::join(u"/auth/logout/", route));
    ApiRequestUriOptions options;
    options.includeAuthorization = false;
    options.enforceAuthContext = false;
    std::shared_ptr<HttpRequest> request
        = co_await self->requestUri(QStringLiteral("POST"), uri, QStringLiteral("application/json"), options);
    std::exception_ptr failure;
    try {
        TolvaneApi::setAuthorizationHeaders(*request, sessionId, token.value_or(QString()), authScheme);
        request->setBody(jsonBody(body));
        const qint64 timeout = self->requestTimeoutMicros();
        std::shared_ptr<HttpResponse> response
            = co_await withTimeout(request->send(), timeout, self->timers(), QStringLiteral("Logout answer timed out"));
        const ApiReadOptions options{.boundedByDeadline = false, .timeoutMicros = timeout};
        QCoro::Task<JsonObject> reading = self->read(response, options);
        co_return co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    request->abort(failure);
    std::rethrow_exception(failure);
}

QCoro::Task<JsonObject> getAttempt(std::shared_ptr<TolvaneApi> self, QString path, ApiAuthContext context,
                                   qint64 deadline, VeskNetworkRoute route)
{
    return self->jsonWithinDeadline(QStringLiteral("GET"), std::move(path), std::move(context), deadline,
                                    std::move(route));
}

} // namespace

QCoro::Task<JsonObject> TolvaneApi::jsonWithinDeadline(QString method, QString path, ApiAuthContext context,
                                                       qint64 deadlineMicros, VeskNetworkRoute route,
                                                       std::optional<JsonObject> body)
{
    return jsonWithinDeadlineImpl(shared_from_this(), std::move(method), std::move(path), std::move(context),
                                  deadlineMicros, std::move(route), std::move(body));
}

QCoro::Task<JsonObject> TolvaneApi::guardMutation(RouteAction action)
{
    return guardMutationImpl(shared_from_this(), std::move(action));
}

QCoro::Task<JsonObject> TolvaneApi::getJson(QString path)
{
    auto self = shared_from_this();
    const ApiAuthContext context = captureAuthContext();
    const bool backendControl
        = isBackendControlRequest(u"GET", routeController().primaryRoute().apiUri(path));
    const qint64 timeout = backendControl && requestTimeoutMicros() > kBackendControlTimeoutMicros
        ? kBackendControlTimeoutMicros
        : requestTimeoutMicros();
    const qint64 start = monotonicNow();
    const qint64 deadline = start + timeout;
    auto firstAttempt = std::make_shared<bool>(true);
    std::function<QCoro::Task<JsonObject>(VeskNetworkRoute)> attempt
        = [self, path, context, deadline, start, timeout, backendControl, firstAttempt](VeskNetworkRoute route) {
              qint64 attemptDeadline = deadline;
              if (*firstAttempt) {
                  *firstAttempt = false;
                  const QList<VeskNetworkRoute> routes = self->routeController().knownRoutes();
                  const UrlOrigin origin = urlOrigin(route.apiBaseUrl());
                  const bool otherOrigin = std::any_of(routes.cbegin(), routes.cend(), [&origin](const VeskNetworkRoute& r) {
                      return urlOrigin(r.apiBaseUrl()) != origin;
                  });
                  if (self->maxGetAttempts() > 1 && otherOrigin) {
                      const qint64 cap = backendControl ? 3'000'000 : 6'000'000;
                      attemptDeadline = start + std::min(timeout / 2, cap);
                  }
              }
              return getAttempt(self, path, context, attemptDeadline, std::move(route));
          };
    std::function<QCoro::Task<JsonObject>()> action = [self, attempt, deadline] {
        return self->withGetRetry<JsonObject>(attempt, deadline);
    };
    return runWithAuthContext<JsonObject>(context, std::move(action));
}

QCoro::Task<JsonObject> TolvaneApi::postJson(QString path, std::optional<JsonObject> body,
                                             std::optional<qint64> requestTimeoutMicros)
{
    auto self = shared_from_this();
    const ApiAuthContext context = captureAuthContext();
    const qint64 timeout = requestTimeoutMicros.value_or(this->requestTimeoutMicros());
    const qint64 deadline = monotonicNow() + timeout;
    RouteAction routeAction = [self, path, context, body, timeout, deadline](VeskNetworkRoute route) {
        return postAction(self, path, context, body, timeout, deadline, std::move(route));
    };
    std::function<QCoro::Task<JsonObject>()> action = [self, routeAction] { return self->guardMutation(routeAction); };
    return runWithAuthContext<JsonObject>(context, std::move(action));
}

namespace {

QCoro::Task<JsonObject> mutationWithinDeadline(std::shared_ptr<TolvaneApi> self, QString method, QString path,
                                               std::optional<JsonObject> body)
{
    const ApiAuthContext context = self->captureAuthContext();
    const qint64 deadline = self->monotonicNow() + self->requestTimeoutMicros();
    TolvaneApi::RouteAction routeAction = [self, method, path, context, deadline, body](VeskNetworkRoute route) {
        return self->jsonWithinDeadline(method, path, context, deadline, std::move(route), body);
    };
    std::function<QCoro::Task<JsonObject>()> action = [self, routeAction] { return self->guardMutation(routeAction); };
    return self->runWithAuthContext<JsonObject>(context, std::move(action));
}

} // namespace

QCoro::Task<JsonObject> TolvaneApi::putJson(QString path, JsonObject body)
{
    return mutationWithinDeadline(shared_from_this(), QStringLiteral("PUT"), std::move(path), std::move(body));
}

QCoro::Task<JsonObject> TolvaneApi::patchJson(QString path, std::optional<JsonObject> body)
{
    return mutationWithinDeadline(shared_from_this(), QStringLiteral("PATCH"), std::move(path),
                                  body.value_or(JsonObject()));
}

QCoro::Task<JsonObject> TolvaneApi::deleteJson(QString path, std::optional<JsonObject> body)
{
    return mutationWithinDeadline(shared_from_this(), QStringLiteral("DELETE"), std::move(path), std::move(body));
}

QCoro::Task<JsonObject> TolvaneApi::postLogoutJson(QString authScheme, std::optional<QString> sessionId,
                                                   std::optional<QString> token, JsonObject body)
{
    auto self = shared_from_this();
    RouteAction routeAction = [self, authScheme, sessionId, token, body](VeskNetworkRoute route) {
        return logoutAction(self, authScheme, sessionId, token, body, std::move(route));
    };
    return guardMutation(std::move(routeAction));
}

bool TolvaneApi::isRetryableGetError(const std::exception_ptr& error) const
{
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const TolvaneApiException& apiError) {
        const int status = apiError.statusCode();
        return (status == 502 || status == 503 || status == 504) && !apiError.isBackendBindingDenial();
    } catch (const TimeoutError&) {
        return true;
    } catch (const HttpTlsError&) {
        return false;
    } catch (const HttpSocketError&) {
        return true;
    } catch (const HttpProtocolError&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<qint64> TolvaneApi::serverRetryDelay(const std::exception_ptr& error) const
{
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const TolvaneApiException& apiError) {
        const JsonValue& raw = apiError.data().value(u"_retry_after");
        const QString text = raw.isString() ? raw.toString().trimmed() : QString();
        if (text.isEmpty()) {
            return std::nullopt;
        }
        const qint64 overLimit = requestTimeoutMicros() + kMicrosPerSecond;
        bool ok = false;
        const qint64 seconds = text.toLongLong(&ok);
        if (ok) {
            if (seconds < 0) {
                return std::nullopt;
            }
            if (seconds > requestTimeoutMicros() / kMicrosPerSecond) {
                return overLimit;
            }
            return seconds * kMicrosPerSecond;
        }
        if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            return overLimit;
        }
        const std::optional<Instant> when = Instant::parseHttpDate(text, clock().now());
        if (!when) {
            return std::nullopt;
        }
        return std::max<qint64>(0, when->micros() - clock().now().micros());
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace vesk
