import QtQuick
import Vesk.Ui

// What the shell shows while the state loads.
Rectangle {
    objectName: "shell-launch-screen"
    color: TolvaneTheme.bg

    Column {
        anchors.centerIn: parent
        spacing: 22
        Accessible.role: Accessible.StatusBar
        Accessible.name: "Vesk загружается"

        TolvaneBrandLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 280
        }

        TolvaneProgressRing {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 22
            height: 22
            strokeWidth: 2.2
            color: TolvaneTheme.accent
        }
    }
}
