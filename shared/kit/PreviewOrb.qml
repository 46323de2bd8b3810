import QtQuick
import Vesk.Ui

// A soft circle of a colour at 12 % opacity: a decoration of preview cards.
Item {
    id: orb

    property real size: 40
    property color color: TolvaneTheme.accent

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        anchors.centerIn: parent
        width: orb.size
        height: orb.size
        radius: orb.size / 2
        color: Qt.alpha(orb.color, 0.12)
    }
}
