import QtQuick
import Vesk.Ui

// Empty, error and stale-data panel; the button only with label and action.
GlassPanel {
    id: panel

    property string icon
    property string title
    property string message
    property string actionLabel
    property var action: null
    readonly property bool hasAction: actionLabel !== "" && typeof action === "function"

    radius: 24
    inset: 20

    Column {
        width: parent.width
        spacing: 10
        TolvaneIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: panel.icon
            size: 40
            color: TolvaneTheme.muted
        }
        TolvaneText {
            objectName: panel.objectName ? panel.objectName + "-title" : ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: panel.title
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 17, 700, 1.3)
        }
        TolvaneText {
            objectName: panel.objectName ? panel.objectName + "-message" : ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: panel.message
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 14, 400, 1.4)
        }
        TolvaneButton {
            objectName: panel.objectName ? panel.objectName + "-action" : ""
            anchors.horizontalCenter: parent.horizontalCenter
            visible: panel.hasAction
            variant: "text"
            text: panel.actionLabel
            onClicked: panel.action()
        }
    }
}
