import QtQuick
import Vesk.App

// The root's banner layer: the card of the banner the notifications part
// shows, its tap and close handed back to that part.
Item {
    id: layer

    property QtObject notifications

    implicitHeight: card.visible ? card.y + card.height : 0

    InAppNotificationBanner {
        id: card
        notification: layer.notifications ? layer.notifications.banner : ({})
        onTapped: layer.notifications.openBanner(notification.id)
        onClosed: layer.notifications.closeBanner()
    }
}
