import QtQuick
import Vesk.Ui

// The person picker's content: a title, the search field and the
// suggestions; a person closes the sheet with them, "Отмена" with nothing.
Item {
    id: sheet

    property var route
    property string title
    property var excluded: []

    objectName: "user-selection-sheet"
    implicitHeight: column.implicitHeight + 32
    Accessible.role: Accessible.Dialog
    Accessible.name: title

    function answer(result) {
        if (route)
            route.close(result)
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: 16
            y: 16
            width: sheet.width - 32

            TolvaneText {
                width: parent.width
                text: sheet.title
                textFormat: Text.PlainText
                textStyle: TolvaneTheme.data.titleLarge
            }
            Item {
                width: 1
                height: 12
            }
            TolvaneTextField {
                id: field
                objectName: "user-selection-field"
                width: parent.width
                placeholderText: "Имя или @username"
                leftPadding: TolvaneTheme.data.inputPaddingHorizontal + 28
                focus: true

                TolvaneIcon {
                    x: TolvaneTheme.data.inputPaddingHorizontal
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search_rounded"
                    color: TolvaneTheme.muted
                    size: 20
                }
            }
            InterlocutorSuggestions {
                objectName: "user-selection-suggestions"
                width: parent.width
                query: field.text
                excluded: sheet.excluded
                selectable: true
                onSelected: person => sheet.answer(person)
            }
            TolvaneButton {
                objectName: "user-selection-cancel"
                anchors.right: parent.right
                variant: "text"
                text: "Отмена"
                onClicked: sheet.answer(undefined)
            }
        }
    }
}
