#include "core/api/binding/counted_http_exchange.h"
#include "core/api/http/http_client.h"
#include "core/api/request_rules.h"
#include "core/api/routes/backend_route_state.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/util/async/with_timeout.h"

namespace vesk {

namespace {

bool sameOriginAsRoute(const QUrl& uri, const VeskNetworkRoute& route)
{
    return urlOrigin(uri) == urlOrigin(route.apiBaseUrl());
}

QCoro::Task<std::shared_ptr<HttpRequest>> requestUriImpl(std::shared_ptr<TolvaneApi> self, QString method, QUrl uri,
                                                          QString contentType, ApiRequestUriOptions options)
{
    if (self->isClosed()) {
        throw TolvaneApiException::clientClosed();
    }
    // Counted from before its wire path is chosen until its answer ends.
    std::shared_ptr<InFlightRequest> inFlight = self->inFlightRequests().begin();
    const ApiAuthContext context = options.authContext ? *options.authContext : self->captureAuthContext();
    if (options.enforceAuthContext) {
        self->ensureCurrentAuthContext(context);
    }
    const QUrl wire = self->backendWireUri(method, uri);
    const std::shared_ptr<HttpClient> client = options.client ? options.client : self->httpClient();
    const qint64 timeout = options.requestTimeoutMicros.value_or(self->requestTimeoutMicros());

    // A request the client still opens after the time-out is dropped (and so
    // aborted) by the time-out's relay.
    std::shared_ptr<HttpRequest> request = co_await withTimeout(client->open(method.toLatin1(), wire), timeout,
                                                                self->timers(),
                                                                QStringLiteral("Connection open timed out"));
    if (self->isClosed()) {
        request->abort(std::make_exception_ptr(TolvaneApiException::clientClosed()));
        throw TolvaneApiException::clientClosed();
    }
    if (options.enforceAuthContext && context.generation != self->authGeneration()) {
        request->abort(std::make_exception_ptr(TolvaneApiException::staleAuthContext()));
        throw TolvaneApiException::staleAuthContext();
    }

    const BackendRouteState& backend = self->backendRouteState();
    const bool canonical = self->isCanonicalApiOrigin(uri);
    const bool exempt = backend.required && canonical && TolvaneApi::isBackendControlRequest(method, uri);
    HttpHeaders& headers = request->headers();
    if (method == u"GET" && contentType == u"application/json") {
        headers.set("X-Vesk-Feed-Format", "compact");
    }
    headers.set("accept", "application/json");
    headers.set("content-type", contentType.toUtf8());
    headers.set("user-agent", "VeskMobile/0.1");
    if (options.includeAuthorization && !exempt) {
        TolvaneApi::setAuthorizationHeaders(*request, context.sessionId, context.token.value_or(QString()),
                                            context.authScheme);
    }
    if (backend.binding && !exempt && canonical) {
        const VerifiedBackendBinding& binding = *backend.binding;
        headers.set("X-Vesk-App-Build", QByteArray::number(binding.build));
        headers.set("X-Vesk-App-Channel", binding.channel.toUtf8());
        headers.set("X-Vesk-App-Contract", QByteArray::number(binding.contract));
        headers.set("X-Vesk-Backend-Revision", QByteArray::number(binding.revision));
    }
    co_return countedHttpRequest(std::move(request), std::move(inFlight));
}

QCoro::Task<std::shared_ptr<HttpRequest>> requestImpl(std::shared_ptr<TolvaneApi> self, QString method, QString path,
                                                       ApiAuthContext context, ApiRequestOptions options)
{
    const VeskNetworkRoute route = options.route ? *options.route : self->routeController().currentRoute();
    const QUrl uri = parseStrictUrl(TolvaneApi::join(path, route));
    const QString uriPath = uri.path(QUrl::FullyEncoded);
    const bool includeAuthorization
        = !(method == u"GET" && uriPath == u"/api/public/config/") && path != u"/auth/flow-stage/";

    ApiRequestUriOptions uriOptions;
    uriOptions.authContext = context;
    uriOptions.includeAuthorization = includeAuthorization;
    uriOptions.requestTimeoutMicros = options.requestTimeoutMicros;
    const bool json = options.contentType == u"application/json";
    if (json && usesCallControlTransport(method, uriPath)) {
        uriOptions.client = self->callControlHttpClient();
    }
    std::shared_ptr<HttpRequest> request = co_await self->requestUri(method, uri, options.contentType, uriOptions);
    if (json) {
        for (const auto& header : livePlaybackCapabilityHeaders(method, uri, route.apiBaseUrl())) {
            request->headers().set(header.first, header.second);
        }
        if (isDonationEventsPath(method, uriPath)) {
            request->headers().set("X-Vesk-Donation-Playback", "1");
        }
    }
    co_return request;
}

} // namespace

QString TolvaneApi::join(QStringView path, const VeskNetworkRoute& route)
{
    QString base = route.apiBaseUrl().toString(QUrl::FullyEncoded);
    if (base.endsWith(u'/')) {
        base.chop(1);
    }
    QString rest = path.toString();
    if (rest.startsWith(u'/')) {
        rest.remove(0, 1);
    }
    const QUrl parsedBase = parseStrictUrl(base);
    if (parsedBase.isValid()) {
        const QStringList segments = parsedBase.path().split(u'/', Qt::SkipEmptyParts);
        if (!segments.isEmpty() && segments.last() == u"api" && rest.startsWith(u"api/")) {
            rest.remove(0, 4);
        }
    }
    return base + u'/' + rest;
}

void TolvaneApi::setAuthorizationHeaders(HttpRequest& request, const std::optional<QString>& sessionId,
                                         const QString& token, const QString& authScheme)
{
    const QString trimmedToken = token.trimmed();
    if (!trimmedToken.isEmpty()) {
        const QString value = trimmedToken.contains(u' ') ? trimmedToken : authScheme + u' ' + trimmedToken;
        request.headers().set("authorization", value.toUtf8());
    }
    const QString session = sessionId.value_or(QString()).trimmed();
    if (!session.isEmpty()) {
        request.headers().set("X-Vesk-Session", session.toUtf8());
    }
}

bool TolvaneApi::isBackendControlRequest(QStringView method, const QUrl& uri)
{
    if (method != u"GET") {
        return false;
    }
    const QString path = uri.path(QUrl::FullyEncoded);
    return path == u"/api/backend/binding/resolve/" || path == u"/api/network/routes/manifest/"
        || path == u"/api/public/config/";
}

bool TolvaneApi::isCanonicalApiOrigin(const QUrl& uri) const
{
    const QString path = uri.path(QUrl::FullyEncoded);
    if (path != u"/api" && !path.startsWith(u"/api/")) {
        return false;
    }
    const QList<VeskNetworkRoute> routes = routeController().knownRoutes();
    return std::any_of(routes.cbegin(), routes.cend(),
                       [&uri](const VeskNetworkRoute& route) { return sameOriginAsRoute(uri, route); });
}

QUrl TolvaneApi::backendWireUri(QStringView method, const QUrl& uri) const
{
    if (!isCanonicalApiOrigin(uri) || isBackendControlRequest(method, uri)) {
        return uri;
    }
    const BackendRouteState& backend = backendRouteState();
    if (backend.required && !backend.binding) {
        throw TolvaneApiException(503, QStringLiteral("backend_binding_unavailable"));
    }
    if (!backend.binding) {
        return uri;
    }
    const QString path = uri.path(QUrl::FullyEncoded);
    if (path.startsWith(u"/api/_backend/")) {
        throw TolvaneApiException(0, QStringLiteral("Explicit backend paths are not accepted"));
    }
    QUrl wire = uri;
    wire.setPath(QStringLiteral("/api/_backend/") + backend.binding->releaseId + path.mid(4), QUrl::StrictMode);
    return wire;
}

QCoro::Task<std::shared_ptr<HttpRequest>> TolvaneApi::request(QString method, QString path, ApiAuthContext context,
                                                               ApiRequestOptions options)
{
    return requestImpl(shared_from_this(), std::move(method), std::move(path), std::move(context), std::move(options));
}

QCoro::Task<std::shared_ptr<HttpRequest>> TolvaneApi::requestUri(QString method, QUrl uri, QString contentType,
                                                                  ApiRequestUriOptions options)
{
    return requestUriImpl(shared_from_this(), std::move(method), std::move(uri), std::move(contentType),
                          std::move(options));
}

} // namespace vesk
