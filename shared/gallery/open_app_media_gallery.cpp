#include "shared/gallery/open_app_media_gallery.h"

#include "core/models/tolvane_user.h"
#include "core/util/white_space.h"
#include "shared/gallery/app_media_gallery_list.h"
#include "shared/gallery/app_media_gallery_route.h"
#include "shared/gallery/publication_engagement_scope.h"
#include "shared/navigation/ui_host.h"

#include <QPointer>
#include <QQmlEngine>

namespace vesk {

QUrl appMediaGalleryRouteUrl()
{
    return QUrl(QStringLiteral("qrc:/Vesk/Ui/gallery/AppMediaGalleryRoute.qml"));
}

QCoro::Task<void> openAppMediaGallery(UiHost& context, QStringList urls, AppMediaGalleryOptions options)
{
    const bool perItem = options.matureContentAt || options.allowSaveAt;
    AppMediaGalleryList list = cleanAppMediaGalleryList(urls, options.mediaItems, options.initialIndex, perItem);
    if (list.isEmpty())
        co_return;
    const PublicationEngagementScope* scope = PublicationEngagementScope::maybeOf(context);
    const std::optional<PublicationRecommendation> recommendation =
        scope ? scope->recommendation() : std::nullopt;

    // The navigator keeps it should it go first; otherwise it goes with the route.
    AppMediaGallerySaverServices saving = options.saving;
    if (saving.host == nullptr)
        saving.host = &context;
    QList<std::optional<PostMediaItem>> pageItems = list.mediaItems;
    QPointer<AppMediaGalleryRoute> route =
        new AppMediaGalleryRoute(context, std::move(list), std::move(options), dynamic_cast<QObject*>(&context));
    route->setSaver(new AppMediaGallerySaver(saving, std::move(pageItems), route.data()));
    QQmlEngine::setObjectOwnership(route.data(), QQmlEngine::CppOwnership);

    RouteRequest request;
    request.url = appMediaGalleryRouteUrl();
    request.name = QString(kAppMediaGalleryRouteName);
    request.kind = RouteKind::FullScreenDialog;
    // What lies below stays built and shows through the fade.
    request.opaque = false;
    request.barrierColor = Qt::black;
    route->setRecommendation(recommendation);
    request.properties = {{QStringLiteral("gallery"), QVariant::fromValue<QObject*>(route.data())}};
    auto shown = showRoute(context, std::move(request));
    co_await shown;
    if (route)
        route->deleteLater();
}

QCoro::Task<void> openProfileAvatar(UiHost& context, const TolvaneUser& user)
{
    const QString avatar = trimWhiteSpace(user.avatarUrl());
    if (avatar.isEmpty())
        co_return;
    auto gallery = openAppMediaGallery(context, QStringList{avatar});
    co_await gallery;
}

} // namespace vesk
