#include "app/root/placeholder_call_overlays.h"

#include "app/root/screen_routes.h"
#include "shared/navigation/ui_host.h"

namespace vesk {

bool PlaceholderCallOverlays::openChatCallOverlay(UiHost& navigator, const ChatCallOverlayRequest& request)
{
    if (request.callId.trimmed().isEmpty()) {
        return false;
    }
    const QString title = request.chat.title().trimmed().isEmpty() ? QStringLiteral("Звонок") : request.chat.title();
    const QVariantMap arguments{
        {QStringLiteral("chatId"), request.chat.id()},
        {QStringLiteral("callId"), request.callId},
        {QStringLiteral("incoming"), request.incoming},
        {QStringLiteral("autoAnswer"), request.autoAnswer},
        {QStringLiteral("resumeActive"), request.resumeActive},
    };
    navigator.push(screenRoute(QStringLiteral("DirectCallOverlay"), title, arguments));
    return true;
}

} // namespace vesk
