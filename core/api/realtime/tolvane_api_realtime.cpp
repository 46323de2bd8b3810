#include "core/api/routes/backend_route_state.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"

namespace vesk {

namespace {

QString withoutOneTrailingSlash(QString path)
{
    if (path.endsWith(u'/')) {
        path.chop(1);
    }
    return path;
}

QString releasePrefix(const VerifiedBackendBinding& binding)
{
    return QStringLiteral("/ws/_backend/") + binding.releaseId + u'/';
}

} // namespace

QUrl TolvaneApi::realtimeUri() const
{
    QUrl uri = routeController().currentRoute().realtimeFor(u"/ws/events/");
    const BackendRouteState& state = backendRouteState();
    if (state.required && !state.binding) {
        throw TolvaneApiException(503, QStringLiteral("backend_binding_unavailable"));
    }
    if (!state.binding) {
        return uri;
    }
    const QString path = uri.path(QUrl::FullyEncoded);
    uri.setPath(releasePrefix(*state.binding) + path.mid(4), QUrl::StrictMode);
    return uri;
}

VeskNetworkRoute TolvaneApi::routeForRealtimeUri(const QUrl& uri) const
{
    QString path = uri.path(QUrl::FullyEncoded);
    const BackendRouteState& state = backendRouteState();
    if (state.binding) {
        const QString prefix = releasePrefix(*state.binding);
        if (path.startsWith(prefix)) {
            path = QStringLiteral("/ws/") + path.mid(prefix.size());
        }
    }
    const UrlOrigin origin = urlOrigin(uri);
    const QString wanted = withoutOneTrailingSlash(path);
    for (const VeskNetworkRoute& route : routeController().knownRoutes()) {
        const QUrl& realtime = route.realtimeUrl();
        if (urlOrigin(realtime) == origin && withoutOneTrailingSlash(realtime.path(QUrl::FullyEncoded)) == wanted) {
            return route;
        }
    }
    return routeController().currentRoute();
}

void TolvaneApi::reportRealtimeSuccess(const QUrl& uri)
{
    routeController().markSuccess(routeForRealtimeUri(uri));
}

void TolvaneApi::reportRealtimeFailure(const QUrl& uri)
{
    routeController().markFailure(routeForRealtimeUri(uri));
}

} // namespace vesk
