import QtQuick
import Vesk.Ui

// "Сохранить изменения?": stay, leave without saving, or save and leave.
// Answers "stay", "discard" or "save" through its route.
Item {
    id: dialog

    property var route
    property string title
    property string message
    property string saveLabel
    property bool hasSave: false
    readonly property var d: TolvaneTheme.data
    readonly property bool stacked: actionsRow.implicitWidth > width - 48

    objectName: UiKeys.editorExitDialog
    implicitHeight: column.implicitHeight + 48
    Accessible.role: Accessible.Dialog
    Accessible.name: title

    function answer(choice) {
        if (route)
            route.close(choice)
    }

    Column {
        id: column
        x: 24
        y: 24
        width: dialog.width - 48
        spacing: 16

        TolvaneText {
            width: parent.width
            text: dialog.title
            textStyle: dialog.d.dialogTitle
        }
        TolvaneText {
            width: parent.width
            text: dialog.message
            textStyle: dialog.d.dialogContent
        }

        Item {
            width: parent.width
            height: dialog.stacked ? actionsColumn.implicitHeight : actionsRow.implicitHeight

            Row {
                id: actionsRow
                anchors.right: parent.right
                spacing: 8
                visible: !dialog.stacked
                TolvaneButton {
                    objectName: dialog.stacked ? "" : UiKeys.editorExitAction("stay")
                    variant: "text"
                    text: "Продолжить редактирование"
                    onClicked: dialog.answer("stay")
                }
                TolvaneButton {
                    objectName: dialog.stacked ? "" : UiKeys.editorExitAction("discard")
                    variant: "text"
                    text: "Выйти без сохранения"
                    onClicked: dialog.answer("discard")
                }
                TolvaneButton {
                    objectName: dialog.stacked ? "" : UiKeys.editorExitAction("save")
                    visible: dialog.hasSave
                    variant: "filled"
                    text: dialog.saveLabel
                    onClicked: dialog.answer("save")
                }
            }

            Column {
                id: actionsColumn
                anchors.right: parent.right
                spacing: 4
                visible: dialog.stacked
                TolvaneButton {
                    anchors.right: parent.right
                    objectName: dialog.stacked ? UiKeys.editorExitAction("stay") : ""
                    variant: "text"
                    text: "Продолжить редактирование"
                    onClicked: dialog.answer("stay")
                }
                TolvaneButton {
                    anchors.right: parent.right
                    objectName: dialog.stacked ? UiKeys.editorExitAction("discard") : ""
                    variant: "text"
                    text: "Выйти без сохранения"
                    onClicked: dialog.answer("discard")
                }
                TolvaneButton {
                    anchors.right: parent.right
                    objectName: dialog.stacked ? UiKeys.editorExitAction("save") : ""
                    visible: dialog.hasSave
                    variant: "filled"
                    text: dialog.saveLabel
                    onClicked: dialog.answer("save")
                }
            }
        }
    }
}
