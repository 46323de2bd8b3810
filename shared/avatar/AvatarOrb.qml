import QtQuick

// A decorative translucent white circle.
Rectangle {
    property real diameter: 0

    width: diameter
    height: diameter
    radius: diameter / 2
    color: Qt.rgba(1, 1, 1, 0.18)
    Accessible.ignored: true
}
