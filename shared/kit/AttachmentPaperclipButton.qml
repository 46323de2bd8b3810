import QtQuick
import Vesk.Ui

// The composers' paper clip that opens their attachment picker. Without an
// action it is disabled; its background stays transparent.
TolvanePressable {
    id: button

    property string tooltip
    readonly property real iconSize: TolvaneTheme.data.iconSize

    accessibleName: TolvaneKit.trimmed(tooltip)
    implicitWidth: Math.max(48, iconSize + 20)
    implicitHeight: implicitWidth

    TolvaneInk {
        anchors.fill: parent
        radius: width / 2
        hovered: button.hovered
        pressed: button.pressed
        border.width: button.activeFocus ? 2 : 0
        border.color: TolvaneTheme.accent
    }
    TolvaneIcon {
        objectName: button.objectName ? button.objectName + "-icon" : ""
        anchors.centerIn: parent
        name: "attach_file_rounded"
        size: button.iconSize
        color: button.enabled ? TolvaneTheme.ink : Qt.alpha(TolvaneTheme.ink, 0.38)
    }
    TolvaneHoverToolTip {
        hovered: button.hovered
        text: button.accessibleName
    }
}
