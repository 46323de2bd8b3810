import QtQuick
import Vesk.Ui

// "18+ · Показать" on a dark rounded panel, the label of a mature cover.
Rectangle {
    implicitWidth: row.implicitWidth + 28
    implicitHeight: row.implicitHeight + 18
    radius: 14
    color: Qt.rgba(0, 0, 0, 0.82)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.10)
    Accessible.ignored: true

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8

        TolvaneIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "no_adult_content"
            color: "white"
            size: 20
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "18+ · Показать"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }
}
