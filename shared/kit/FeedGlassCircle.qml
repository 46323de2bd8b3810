import QtQuick
import Vesk.Ui

// A round glass button of the feed: the surface colour see-through over
// the page, a thin rim, the icon (or the child) centred in the ink colour,
// muted without an action. Callers use the sizes 36 and 44.
TolvanePressable {
    id: circle

    property string tooltip
    property real size: 44
    property string icon
    default property alias content: holder.data
    readonly property color foreground: actionable ? TolvaneTheme.ink : TolvaneTheme.muted

    accessibleName: TolvaneKit.trimmed(tooltip)
    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.centerIn: parent
        width: circle.size
        height: circle.size
        radius: circle.size / 2
        color: TolvaneKit.feedGlassCircleFill(TolvaneTheme.palette)
        border.width: circle.activeFocus ? 2 : 1
        border.color: circle.activeFocus ? TolvaneTheme.accent : TolvaneKit.feedGlassCircleRim(TolvaneTheme.palette)
        clip: true

        TolvaneInk {
            anchors.fill: parent
            radius: parent.radius
            tint: circle.foreground
            hovered: circle.hovered
            pressed: circle.pressed
        }
    }

    TolvaneIcon {
        objectName: circle.objectName ? circle.objectName + "-icon" : ""
        anchors.centerIn: parent
        visible: circle.icon !== ""
        name: circle.icon
        size: 20
        color: circle.foreground
    }
    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
        Accessible.ignored: true
    }

    TolvaneHoverToolTip {
        hovered: circle.hovered
        text: circle.accessibleName
    }
}
