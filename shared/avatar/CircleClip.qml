import QtQuick
import Qt5Compat.GraphicalEffects

// Clips its children to the inscribed circle where the scene graph can (the
// software renderer draws no masks and shows the square).
Item {
    id: clipBox

    default property alias content: inner.data

    Item {
        id: inner
        anchors.fill: parent
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software && clipBox.width > 0
        layer.smooth: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: inner.width
                height: inner.height
                radius: Math.min(width, height) / 2
            }
        }
    }
}
