import QtQuick
import Vesk.Ui

// "Материал 18+": "Показать" answers true through the route; "Оставить
// скрытым" and every other way of closing answer no.
Item {
    id: dialog

    property var route
    readonly property var d: TolvaneTheme.data

    objectName: "mature-content-confirm-dialog"
    implicitHeight: column.implicitHeight + 48
    Accessible.role: Accessible.Dialog
    Accessible.name: "Материал 18+"

    function answer(result) {
        if (route)
            route.close(result)
    }

    Column {
        id: column
        x: 24
        y: 24
        width: dialog.width - 48
        spacing: 16

        TolvaneIcon {
            name: "no_adult_content"
            size: 28
        }
        TolvaneText {
            width: parent.width
            text: "Материал 18+"
            textStyle: dialog.d.dialogTitle
        }
        TolvaneText {
            width: parent.width
            text: "Материал может содержать чувствительный контент. Показывать его только сейчас?"
            textStyle: dialog.d.dialogContent
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TolvaneButton {
                objectName: "mature-content-keep-hidden"
                variant: "text"
                text: "Оставить скрытым"
                onClicked: dialog.answer(false)
            }
            TolvaneButton {
                objectName: "mature-content-confirm"
                variant: "filled"
                text: "Показать"
                onClicked: dialog.answer(true)
            }
        }
    }
}
