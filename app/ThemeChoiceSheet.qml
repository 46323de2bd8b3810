pragma ComponentBehavior: Bound

import QtQuick
import Vesk.Ui
import Vesk.App

// "Оформление": the three options, each closing the sheet with its
// preference, and "Закрыть", which closes it with no value.
Item {
    id: sheet

    property var route
    // ThemeChoiceGateState.tiles.
    property var tiles: []
    readonly property real padding: 20

    objectName: GateKeys.themeChoiceDialog
    implicitHeight: column.implicitHeight + 2 * padding
    Accessible.role: Accessible.Dialog
    Accessible.name: "Оформление"

    function answer(value) {
        if (route)
            route.close(value)
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * sheet.padding
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: sheet.padding
            y: sheet.padding
            width: sheet.width - 2 * sheet.padding
            spacing: 12

            TolvaneText {
                width: parent.width
                text: "Оформление"
                textStyle: TolvaneTheme.data.titleLarge
                color: TolvaneTheme.ink
                Accessible.role: Accessible.Heading
            }

            Repeater {
                model: sheet.tiles
                delegate: ThemeChoiceTile {
                    id: option
                    required property var modelData
                    width: sheet.width - 2 * sheet.padding
                    objectName: option.modelData.objectName
                    iconName: option.modelData.icon
                    title: option.modelData.title
                    subtitle: option.modelData.subtitle
                    onTapped: sheet.answer(option.modelData.preference)
                }
            }

            TolvaneButton {
                id: closeButton
                objectName: GateKeys.themeChoiceClose
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "text"
                text: "Закрыть"
                contentItem: Text {
                    text: closeButton.text
                    font: closeButton.font
                    color: TolvaneTheme.ink
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: sheet.answer(undefined)
            }
        }
    }
}
