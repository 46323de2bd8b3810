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

    // One handler per finger, so a second finger is seen and cancels.
    Repeater {
        model: 2
        delegate: Item {
            anchors.fill: parent
            PointHandler {
                onActiveChanged: {
                    if (active)
                        recognizer.pointerDown(point.id, point.position)
                    else
                        recognizer.pointerUp(point.id, point.position)
                }
                onPointChanged: {
                    if (active)
                        recognizer.pointerMove(point.id, point.position)
                }
                onCanceled: (point) => recognizer.pointerCancel(point.id)
            }
        }
    }
}
