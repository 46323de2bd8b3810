#include "app/root/screen_routes.h"

#include <QUrl>

namespace vesk {

QUrl screenPlaceholderUrl()
{
    return QUrl(QStringLiteral("qrc:/Vesk/App/ScreenPlaceholderPage.qml"));
}

RouteRequest screenRoute(const QString& screenName, const QString& title, const QVariantMap& arguments)
{
    RouteRequest request;
    request.url = screenPlaceholderUrl();
    request.name = screenName;
    request.kind = RouteKind::Page;
    request.properties = {
        {QStringLiteral("screenName"), screenName},
        {QStringLiteral("title"), title},
        {QStringLiteral("arguments"), arguments},
    };
    return request;
}

} // namespace vesk
