import QtQuick
import Vesk.Ui

// One quality choice: a radio mark, the label in bold and its detail line;
// the current choice is tinted and outlined in the accent colour.
Rectangle {
    id: tile

    property string label
    property string detail
    property bool current: false
    signal tapped()

    implicitHeight: texts.implicitHeight + 24
    radius: 14
    color: current ? Qt.rgba(TolvaneTheme.accent.r, TolvaneTheme.accent.g, TolvaneTheme.accent.b, 0.14) : "transparent"
    border.width: current ? 1.5 : 0
    border.color: TolvaneTheme.accent
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checked: current

    Rectangle {
        id: mark
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        radius: 10
        color: "transparent"
        border.width: 2
        border.color: tile.current ? TolvaneTheme.accent : TolvaneTheme.muted

        Rectangle {
            anchors.centerIn: parent
            width: 10
            height: 10
            radius: 5
            color: TolvaneTheme.accent
            visible: tile.current
        }
    }

    Column {
        id: texts
        anchors.left: mark.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        TolvaneText {
            width: parent.width
            text: tile.label
            font.bold: true
            color: TolvaneTheme.ink
        }
        TolvaneText {
            width: parent.width
            visible: tile.detail !== ""
            text: tile.detail
            color: TolvaneTheme.muted
        }
    }

    TapHandler {
        onTapped: tile.tapped()
    }
}
