import QtQuick
import Vesk.Ui

// The screen the gallery opens over.
Rectangle {
    objectName: "gallery-home-page"
    color: TolvaneTheme.data.dialogBackground

    Column {
        anchors.centerIn: parent
        spacing: 16
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Лента"
            font.pixelSize: 28
            color: TolvaneTheme.dark ? "white" : "black"
        }
        Rectangle {
            width: 200
            height: 120
            radius: 12
            color: "#3a7bd5"
        }
    }
}
