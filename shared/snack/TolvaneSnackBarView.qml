import QtQuick
import Vesk.Ui

// Where a navigator's snack bar shows: floating at the bottom, gone at the
// first click or wheel movement over it (its action still takes its own
// press), on its action, or after its second.
Item {
    id: host

    required property AppSnackBars snackBars
    readonly property var d: TolvaneTheme.data

    Rectangle {
        id: bar
        objectName: UiKeys.snackBar
        visible: host.snackBars !== null && host.snackBars.showing
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(parent.width - 32, 600)
        height: Math.max(48, content.implicitHeight + 28)
        radius: host.d.snackBarRadius
        color: host.d.snackBarBackground
        Accessible.role: Accessible.AlertMessage
        Accessible.name: host.snackBars ? host.snackBars.text : ""

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onPressed: host.snackBars.pointerDismiss()
            onWheel: host.snackBars.pointerDismiss()
        }

        Row {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            width: parent.width - 24
            spacing: 8

            Text {
                width: content.width - (action.visible ? action.width + content.spacing : 0)
                anchors.verticalCenter: parent.verticalCenter
                text: host.snackBars ? host.snackBars.text : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: host.d.snackBarContent.color
                font.pixelSize: host.d.snackBarContent.pixelSize
                font.weight: host.d.snackBarContent.weight
            }

            TolvaneButton {
                id: action
                objectName: UiKeys.snackBarAction
                anchors.verticalCenter: parent.verticalCenter
                variant: "text"
                visible: host.snackBars !== null && host.snackBars.actionLabel !== ""
                text: host.snackBars ? host.snackBars.actionLabel : ""
                contentItem: Text {
                    text: action.text
                    textFormat: Text.PlainText
                    font: action.font
                    color: host.d.snackBarAction
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: host.snackBars.actionPressed()
            }
        }
    }
}
