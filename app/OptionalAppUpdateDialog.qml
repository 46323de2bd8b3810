import QtQuick
import Vesk.Ui
import Vesk.App

// "Доступно обновление": answers false ("Позже") or true ("Обновить")
// through its route; back does not close it.
Item {
    id: dialog

    property var route
    property string message
    property string versionLine
    readonly property var d: TolvaneTheme.data

    objectName: UpdateKeys.key("dialog")
    implicitWidth: 390 + 48
    implicitHeight: column.implicitHeight + 48
    Accessible.role: Accessible.AlertMessage
    Accessible.name: "Доступно обновление"

    function answer(update) {
        if (route)
            route.close(update)
    }

    Column {
        id: column
        x: 24
        y: 24
        width: Math.min(390, dialog.width - 48)
        spacing: 14

        TolvaneIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "refresh"
            color: TolvaneTheme.accent
        }
        TolvaneText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Доступно обновление"
            textStyle: dialog.d.dialogTitle
        }
        TolvaneText {
            objectName: UpdateKeys.key("dialog-message")
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.message
            textStyle: dialog.d.dialogContent
        }
        TolvaneText {
            objectName: UpdateKeys.key("dialog-versions")
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            visible: text.length > 0
            text: dialog.versionLine
            textStyle: dialog.d.bodySmall
            color: TolvaneTheme.muted
            font.weight: Font.Bold
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TolvaneButton {
                objectName: UpdateKeys.key("dialog-later")
                variant: "text"
                text: "Позже"
                onClicked: dialog.answer(false)
            }
            TolvaneButton {
                objectName: UpdateKeys.key("dialog-update")
                variant: "filled"
                text: "Обновить"
                onClicked: dialog.answer(true)
            }
        }
    }
}
