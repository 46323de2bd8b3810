import QtQuick
import Vesk.Ui

// A full-screen viewer's content that follows a downward drag of one finger
// and closes when the drag is long or quick enough. Its handlers only watch
// (passive grabs): the content keeps every pointer event.
Item {
    id: root

    property real dismissDistance: 108
    property bool dismissEnabled: true
    default property alias content: holder.data
    readonly property alias recognizer: recognizer
    signal dismissed()

    SwipeDownDismissRecognizer {
        id: recognizer
        enabled: root.dismissEnabled
        dismissDistance: root.dismissDistance
        onDismissRequested: root.dismissed()
    }

    Item {
        id: holder
        objectName: "swipe-down-dismiss-content"
        width: root.width
        height: root.height
        y: recognizer.offset
        opacity: recognizer.opacity

        Behavior on y {
            enabled: recognizer.settling && TolvaneTheme.animationsEnabled
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }
        Behavior on opacity {
            enabled: TolvaneTheme.animationsEnabled
            NumberAnimation { duration: 150 }
        }
    }

    // Above the content, so the watchers see each press before the
    // content's own handlers take it; they only watch, so it still does.
    Item {
        anchors.fill: parent
        // Two watchers, so that a second finger is seen and cancels the drag.
        WatchedPoint {
            onPointPressed: (id, position) => recognizer.pointerDown(id, position)
            onPointMoved: (id, position) => recognizer.pointerMove(id, position)
            onPointReleased: (id, position) => recognizer.pointerUp(id, position)
            onPointCanceled: (id) => recognizer.pointerCancel(id)
        }
        WatchedPoint {
            onPointPressed: (id, position) => recognizer.pointerDown(id, position)
            onPointMoved: (id, position) => recognizer.pointerMove(id, position)
            onPointReleased: (id, position) => recognizer.pointerUp(id, position)
            onPointCanceled: (id) => recognizer.pointerCancel(id)
        }
    }
}
