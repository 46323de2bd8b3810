import QtQuick
import QtQuick.Shapes
import Vesk.Ui

// The circular progress indicator that turns while work runs.
Item {
    id: ring

    property real strokeWidth: 2.2
    property color color: TolvaneTheme.data.progressColor
    property bool running: visible

    implicitWidth: 22
    implicitHeight: 22
    Accessible.role: Accessible.ProgressBar

    Shape {
        id: arc
        anchors.fill: parent
        antialiasing: true

        ShapePath {
            strokeColor: ring.color
            strokeWidth: ring.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: (ring.width - ring.strokeWidth) / 2
                radiusY: radiusX
                startAngle: -90
                sweepAngle: 270
            }
        }

        RotationAnimation on rotation {
            running: ring.running && TolvaneTheme.animationsEnabled
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
        }
    }
}
