import QtQuick
import Vesk.Ui

// The ink of a surface that reacts to the pointer: a tint of the content
// colour while hovered and a stronger one while pressed, animated over 200 ms.
// The owner gives it its shape (size and radius).
Rectangle {
    id: ink

    property bool hovered: false
    property bool pressed: false
    property color tint: TolvaneTheme.ink

    color: Qt.alpha(tint, pressed ? 0.12 : hovered ? 0.08 : 0)
    Accessible.ignored: true

    Behavior on color {
        enabled: TolvaneTheme.animationsEnabled
        ColorAnimation { duration: 200 }
    }
    Behavior on radius {
        enabled: TolvaneTheme.animationsEnabled
        NumberAnimation { duration: 200 }
    }
}
