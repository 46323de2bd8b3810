import QtQuick
import Vesk.Ui

// A video box in the video's own aspect: the hint's until the player inside
// reports its size with VideoGeometry.report(size). The content fills it.
Item {
    id: surface

    property size hint: Qt.size(0, 0)
    property real fallbackAspectRatio: 16 / 9
    readonly property alias sizeState: sizeState
    default property alias content: geometry.data

    implicitWidth: 320
    implicitHeight: width / sizeState.aspectRatio

    NaturalVideoSurfaceState {
        id: sizeState
        hint: surface.hint
        fallbackAspectRatio: surface.fallbackAspectRatio
    }

    VideoGeometry {
        id: geometry
        anchors.fill: parent
        surfaceState: sizeState
    }

    // One physical pixel of translucent grey along the top edge.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1 / Screen.devicePixelRatio
        color: Qt.rgba(0.5, 0.5, 0.5, 0.35)
    }
}
