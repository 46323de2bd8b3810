#include "app/root/video_player_routes.h"

#include "app/root/screen_routes.h"
#include "app/links/link_target_routes.h"

#include "core/models/vesk_item.h"

namespace vesk {

VideoPlayerRoutes appVideoPlayerRoutes()
{
    VideoPlayerRoutes routes;
    routes.channelPage = [](const VeskItem& vesk) { return veskChannelRoute(vesk, {}, {}); };
    routes.reportSheet = [](const ContentReportTarget& target) {
        RouteRequest request = screenRoute(QStringLiteral("ContentReportSheet"), QStringLiteral("Жалоба"),
                                           {
                                               {QStringLiteral("contentKind"), target.kind},
                                               {QStringLiteral("contentId"), target.id},
                                               {QStringLiteral("excerpt"), target.excerpt},
                                           });
        request.kind = RouteKind::Sheet;
        return request;
    };
    return routes;
}

} // namespace vesk
