import QtQuick
import Vesk.Ui
import Vesk.App

// "Не помните код?": answers false for "Отмена" and true for "Выйти"
// through its route; any other dismissal answers nothing.
Item {
    id: dialog

    property var route
    readonly property var d: TolvaneTheme.data

    objectName: GateKeys.passcodeRecoveryDialog
    implicitHeight: column.implicitHeight + 48
    Accessible.role: Accessible.Dialog
    Accessible.name: "Не помните код?"

    function answer(value) {
        if (route)
            route.close(value)
    }

    Column {
        id: column
        x: 24
        y: 24
        width: dialog.width - 48
        spacing: 16

        TolvaneText {
            width: parent.width
            text: "Не помните код?"
            textStyle: dialog.d.dialogTitle
        }
        TolvaneText {
            width: parent.width
            text: "Выйдите из аккаунта и войдите снова через подтверждённую почту. Данные аккаунта останутся на месте."
            textStyle: dialog.d.dialogContent
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TolvaneButton {
                objectName: GateKeys.passcodeRecoveryCancel
                variant: "text"
                text: "Отмена"
                onClicked: dialog.answer(false)
            }
            TolvaneButton {
                objectName: GateKeys.passcodeRecoveryLogout
                variant: "filled"
                text: "Выйти"
                onClicked: dialog.answer(true)
            }
        }
    }
}
