pragma ComponentBehavior: Bound

import QtQuick
import Vesk.Ui

// "Качество видео": one tile per choice (videoQualityTiles); a tile closes
// the sheet with its id. The list scrolls within 78 % of the window height.
Item {
    id: sheet

    property var route
    property var tiles: []
    readonly property real padding: 16
    readonly property real listLimit: (Window.window ? Window.window.height : 640) * 0.78

    objectName: VideoQualityKeys.sheet
    implicitHeight: panel.implicitHeight
    Accessible.role: Accessible.Dialog
    Accessible.name: "Качество видео"

    function answer(value) {
        if (route)
            route.close(value)
    }

    GlassPanel {
        id: panel
        width: sheet.width
        margin: 8
        inset: sheet.padding

        Column {
            width: panel.width - 2 * (panel.margin + sheet.padding)
            spacing: 12

            Row {
                spacing: 10
                TolvaneIcon {
                    name: "high_quality"
                    color: TolvaneTheme.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                TolvaneText {
                    text: "Качество видео"
                    textStyle: TolvaneTheme.data.titleMedium
                    color: TolvaneTheme.ink
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.Heading
                }
            }

            Flickable {
                id: list
                width: parent.width
                height: Math.min(options.implicitHeight, sheet.listLimit)
                contentHeight: options.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: options
                    width: list.width
                    spacing: 8

                    Repeater {
                        model: sheet.tiles
                        delegate: VideoQualityOptionTile {
                            required property var modelData
                            width: options.width
                            objectName: modelData.objectName
                            label: modelData.label
                            detail: modelData.detail
                            current: modelData.current
                            onTapped: sheet.answer(modelData.id)
                        }
                    }
                }
            }
        }
    }
}
