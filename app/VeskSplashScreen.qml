import QtQuick
import Vesk.Ui
import Vesk.App

// While the state loads and while the first profile is being fetched.
Rectangle {
    objectName: RootKeys.home("splash")
    color: TolvaneTheme.bg

    Column {
        anchors.centerIn: parent
        spacing: 18
        Accessible.role: Accessible.StatusBar
        Accessible.name: "Vesk загружается"

        VeskHeaderLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            logoHeight: 82
        }

        TolvaneProgressRing {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 22
            height: 22
            strokeWidth: 2.2
            color: TolvaneTheme.accent
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Загрузка…"
            textFormat: Text.PlainText
            color: TolvaneTheme.muted
            font.bold: true
        }
    }
}
