#include "features/support/support_routes.h"

namespace vesk {

namespace {

RouteRequest route(const char* file, const char* name, RouteKind kind)
{
    RouteRequest request;
    request.url = QUrl(QStringLiteral("qrc:/Vesk/Support/") + QLatin1String(file));
    request.name = QLatin1String(name);
    request.kind = kind;
    return request;
}

} // namespace

RouteRequest supportScreenRoute()
{
    return route("SupportScreen.qml", "SupportScreen", RouteKind::Page);
}

RouteRequest newSupportTicketRoute()
{
    RouteRequest request = route("NewSupportTicketSheet.qml", "NewSupportTicketSheet", RouteKind::Sheet);
    request.scrollControlled = true;
    return request;
}

RouteRequest supportTicketRoute(const QString& ticketId)
{
    RouteRequest request = route("SupportTicketScreen.qml", "SupportTicketScreen", RouteKind::Page);
    request.properties = {{QStringLiteral("ticketId"), ticketId}};
    return request;
}

} // namespace vesk
