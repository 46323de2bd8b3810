import QtQuick
import Vesk.Ui

// "Предложить вариант": a text field, focused at once; "Добавить" answers
// its text through the route, "Отмена" answers nothing.
Item {
    id: dialog

    property var route
    property int maximumLength: 180
    readonly property var d: TolvaneTheme.data

    objectName: "post-poll-suggestion-dialog"
    implicitHeight: column.implicitHeight + 48
    Accessible.role: Accessible.Dialog
    Accessible.name: "Предложить вариант"

    function answer(result) {
        if (route)
            route.close(result)
    }

    Component.onCompleted: field.forceActiveFocus()

    Column {
        id: column
        x: 24
        y: 24
        width: dialog.width - 48
        spacing: 16

        TolvaneText {
            width: parent.width
            text: "Предложить вариант"
            textStyle: dialog.d.dialogTitle
        }
        TolvaneTextField {
            id: field
            objectName: "post-poll-suggestion-field"
            width: parent.width
            placeholderText: "Ваш вариант"
            maximumLength: dialog.maximumLength
            focus: true
            onAccepted: dialog.answer(text)
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TolvaneButton {
                objectName: "post-poll-suggestion-cancel"
                variant: "text"
                text: "Отмена"
                onClicked: dialog.answer(undefined)
            }
            TolvaneButton {
                objectName: "post-poll-suggestion-add"
                variant: "text"
                text: "Добавить"
                onClicked: dialog.answer(field.text)
            }
        }
    }
}
