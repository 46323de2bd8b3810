import QtQuick
import Vesk.Ui

// A pushed page that a horizontal swipe from its left half pops (as Back
// would: the route may refuse).
Item {
    id: region

    property TolvaneNavigator navigator
    property var routeId
    default property alias content: holder.data

    RouteSwipeBackRecognizer {
        id: recognizer
        onSwiped: {
            if (region.navigator && region.navigator.routeIsCurrent(region.routeId))
                region.navigator.back()
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    DragHandler {
        property real lastX: 0
        target: null
        yAxis.enabled: false
        onActiveChanged: {
            if (active) {
                lastX = 0
                recognizer.start(centroid.pressPosition.x, region.width)
            } else {
                recognizer.end(centroid.velocity.x)
            }
        }
        onTranslationChanged: {
            recognizer.update(translation.x - lastX)
            lastX = translation.x
        }
        onCanceled: recognizer.cancel()
    }
}
