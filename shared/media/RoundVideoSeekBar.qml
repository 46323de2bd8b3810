import QtQuick
import QtQuick.Shapes
import Vesk.Ui

// The ring around the round video: progress as a white arc, and while
// interactive a layer that scrubs on touches of the ring only.
Item {
    id: bar

    property VideoController controller
    property string messageId
    property bool interactive: true
    readonly property alias seekState: seekState

    signal seekTo(real fraction)
    signal seekStarted()
    signal seekEnded()

    RoundVideoSeekBarState {
        id: seekState
        positionMicros: bar.controller ? bar.controller.positionMicros : 0
        durationMicros: bar.controller ? bar.controller.durationMicros : 0
        side: bar.width
        onSeekTo: fraction => bar.seekTo(fraction)
        onSeekStarted: bar.seekStarted()
        onSeekEnded: bar.seekEnded()
    }

    Shape {
        id: ring
        objectName: PlaybackWidgets.roundKey("progress", bar.messageId)
        anchors.fill: parent
        enabled: false
        readonly property real radius: Math.max(0, bar.width / 2 - 8)

        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.3)
            strokeWidth: 3
            fillColor: "transparent"
            PathAngleArc {
                centerX: bar.width / 2
                centerY: bar.height / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: "white"
            strokeWidth: 3
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: bar.width / 2
                centerY: bar.height / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: -90
                sweepAngle: 360 * seekState.progress
            }
        }
    }

    SeekRingPainter {
        id: painter
        objectName: PlaybackWidgets.roundKey("seek", bar.messageId)
        anchors.fill: parent
        visible: bar.interactive
        progress: seekState.progress

        MouseArea {
            anchors.fill: parent
            containmentMask: painter
            preventStealing: true
            onPressed: mouse => seekState.start(Qt.point(mouse.x, mouse.y))
            onPositionChanged: mouse => {
                if (pressed)
                    seekState.seek(Qt.point(mouse.x, mouse.y))
            }
            onReleased: seekState.end()
            onCanceled: seekState.end()
        }
    }
}
