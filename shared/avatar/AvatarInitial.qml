import QtQuick
import QtQuick.Shapes
import Vesk.Ui

// A person's initial on the gradient of their colours; dimmed while their
// picture loads.
Item {
    id: initial

    property string letter
    property real size: 40
    property string seed
    property bool dimmed: false
    readonly property var colors: AvatarRules.colors(seed)

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    // The diagonal gradient needs a shape: rectangles only run along an axis.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: initial.width; y2: initial.height
                GradientStop { position: 0; color: initial.colors[0] }
                GradientStop { position: 1; color: initial.colors[1] }
            }
            startX: 0; startY: 0
            PathLine { x: initial.width; y: 0 }
            PathLine { x: initial.width; y: initial.height }
            PathLine { x: 0; y: initial.height }
            PathLine { x: 0; y: 0 }
        }
    }
    AvatarOrb {
        diameter: 0.72 * initial.size
        x: initial.width + 0.22 * initial.size - diameter
        y: -0.24 * initial.size
    }
    AvatarOrb {
        diameter: 0.84 * initial.size
        x: -0.30 * initial.size
        y: initial.height + 0.22 * initial.size - diameter
    }
    Text {
        objectName: "avatar-initial-letter"
        anchors.centerIn: parent
        text: initial.letter
        textFormat: Text.PlainText
        color: Qt.rgba(1, 1, 1, initial.dimmed ? 0.55 : 1)
        font.pixelSize: Math.max(1, 0.42 * initial.size)
        font.weight: 700
    }
}
