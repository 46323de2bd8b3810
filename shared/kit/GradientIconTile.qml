import QtQuick
import Vesk.Ui

// A square accent tile with a white icon in its centre.
Rectangle {
    id: tile

    property string icon
    property real size: 40

    implicitWidth: size
    implicitHeight: size
    radius: 0.36 * size
    color: TolvaneTheme.accent
    Accessible.ignored: true

    TolvaneIcon {
        anchors.centerIn: parent
        name: tile.icon
        size: 0.52 * tile.size
        color: "#FFFFFF"
    }
}
