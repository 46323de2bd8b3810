import QtQuick
import Vesk.Ui

// A checkbox row; without changeAction it shows its value and ignores taps.
Item {
    id: tile

    property bool value: false
    property var changeAction: null
    property string label
    readonly property bool active: typeof changeAction === "function"

    implicitHeight: Math.max(box.implicitHeight, text.implicitHeight) + 12
    enabled: active

    TolvaneCheckBox {
        id: box
        objectName: tile.objectName ? tile.objectName + "-box" : ""
        anchors.verticalCenter: parent.verticalCenter
        checked: tile.value
        enabled: tile.active
    }
    TolvaneText {
        id: text
        x: box.width + 12
        anchors.verticalCenter: parent.verticalCenter
        width: tile.width - x
        text: tile.label
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 14, 600, 1.35)
    }
    // Over the box too: the value stays the caller's, a tap only reports
    // the wish.
    MouseArea {
        anchors.fill: parent
        enabled: tile.active
        onClicked: tile.changeAction(!tile.value)
    }
}
