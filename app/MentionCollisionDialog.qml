import QtQuick
import QtQuick.Shapes
import Vesk.Ui

// A user and a vesk share the @name: which profile to open. Answers "user"
// or "vesk" through its route; a dismissal answers nothing.
Item {
    id: dialog

    property var route
    property string title
    property string message
    readonly property var d: TolvaneTheme.data

    objectName: "mention-collision-dialog"
    implicitWidth: 360
    implicitHeight: column.implicitHeight + 48
    Accessible.role: Accessible.Dialog
    Accessible.name: title

    function answer(choice) {
        if (route)
            route.close(choice)
    }

    component ChoiceButton: TolvaneButton {
        id: choice
        property string glyph
        Accessible.name: text
        contentItem: Row {
            spacing: 8
            Item {
                width: choice.d.iconSize * 0.8
                height: width
                anchors.verticalCenter: parent.verticalCenter
                TolvaneIcon {
                    visible: choice.glyph === "person"
                    anchors.fill: parent
                    name: "person_outline"
                    size: parent.width
                    color: choice.foreground
                }
                // Megaphone: horn, mouth and handle on the icons' 24-unit grid.
                Shape {
                    visible: choice.glyph === "megaphone"
                    width: 24
                    height: 24
                    anchors.centerIn: parent
                    scale: parent.width / 24
                    antialiasing: true
                    ShapePath {
                        strokeColor: choice.foreground
                        strokeWidth: 1.9
                        fillColor: "transparent"
                        capStyle: ShapePath.RoundCap
                        joinStyle: ShapePath.RoundJoin
                        PathSvg { path: "M4 10 H8 L17 5 V19 L8 14 H4 Z M8 14 L9.5 19.5 H12 L10.8 14.9 M20 9.5 Q21.5 12 20 14.5" }
                    }
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: choice.text
                font: choice.font
                color: choice.foreground
                textFormat: Text.PlainText
            }
        }
    }

    Column {
        id: column
        x: 24
        y: 24
        width: dialog.width - 48
        spacing: 16

        TolvaneText {
            objectName: "mention-collision-title"
            width: parent.width
            text: dialog.title
            textFormat: Text.PlainText
            textStyle: dialog.d.dialogTitle
        }
        TolvaneText {
            width: parent.width
            text: dialog.message
            textStyle: dialog.d.dialogContent
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            ChoiceButton {
                objectName: "mention-collision-user"
                variant: "text"
                glyph: "person"
                text: "Пользователь"
                onClicked: dialog.answer("user")
            }
            ChoiceButton {
                objectName: "mention-collision-vesk"
                variant: "filled"
                glyph: "megaphone"
                text: "Веск"
                onClicked: dialog.answer("vesk")
            }
        }
    }
}
