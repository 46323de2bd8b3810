import QtQuick
import Vesk.Ui

// An overlay label (a gallery counter, …) on a translucent black pill.
Rectangle {
    id: pill

    property string text

    implicitWidth: label.implicitWidth + 24
    implicitHeight: Math.max(32, label.implicitHeight + 12)
    radius: 24
    color: Qt.rgba(0, 0, 0, 0.42)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.22)

    Text {
        id: label
        anchors.centerIn: parent
        text: pill.text
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
}
