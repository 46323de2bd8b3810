import QtQuick
import Vesk.Ui

// The glass ground under a scrolling list: the strong glass colour with a
// one-pixel glass line along the top. The child (a scroll view) fills it.
Rectangle {
    id: panel

    default property alias content: holder.data

    color: TolvaneTheme.glassStrong

    Rectangle {
        width: parent.width
        height: 1
        color: TolvaneTheme.glassLine
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.topMargin: 1
    }
}
