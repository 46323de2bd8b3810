import QtQuick
import Vesk.Ui

// A bar of value (0 … 1) over the line-coloured track.
Rectangle {
    id: bar

    property real value: 0

    implicitWidth: 200
    implicitHeight: 4
    radius: height / 2
    color: TolvaneTheme.data.progressTrack
    Accessible.role: Accessible.ProgressBar

    Rectangle {
        width: parent.width * Math.max(0, Math.min(1, bar.value))
        height: parent.height
        radius: parent.radius
        color: TolvaneTheme.data.progressColor
    }
}
