import QtQuick
import Vesk.Ui

// Closes a sheet when its content, at its top, is pulled down far enough;
// the content keeps receiving every pointer event.
Item {
    id: region

    property Flickable flickable
    property bool dismissEnabled: true
    default property alias content: holder.data
    signal dismissRequested()

    PullDownDismissRecognizer {
        id: recognizer
        enabled: region.dismissEnabled
        onDismissRequested: region.dismissRequested()
    }

    Connections {
        target: region.flickable
        function onContentYChanged() {
            const f = region.flickable
            recognizer.updateScroll(f.contentY, f.originY, f.originY + Math.max(0, f.contentHeight - f.height),
                                    f.verticalLayoutDirection === Flickable.BottomToTop)
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    // One handler per finger: a second finger spoils the pull.
    Repeater {
        model: 2
        delegate: Item {
            anchors.fill: parent
            PointHandler {
                id: finger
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
