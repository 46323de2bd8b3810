import QtQuick
import Vesk.Ui
import Vesk.App

// The frame around the whole application: beyond 1720 px the application
// is a centred column on a darker (or greyer) backdrop.
Rectangle {
    id: surface

    readonly property bool darkFrame: TolvaneTheme.palette.isDark
    readonly property real columnWidth: Math.min(width, 1720)
    default property alias content: column.data

    color: darkFrame ? "#FF080A0F" : "#FFE9ECF2"

    // The column's shadow (blur 32, spread 2) as soft rings: the software
    // renderer draws no shader effects.
    Repeater {
        model: surface.width > 1720 ? 8 : 0
        delegate: Rectangle {
            required property int index
            readonly property real reach: 2 + index * 4
            x: column.x - reach
            width: column.width + 2 * reach
            height: surface.height
            color: "transparent"
            border.width: 4
            border.color: Qt.rgba(TolvaneTheme.palette.shadow.r, TolvaneTheme.palette.shadow.g,
                                  TolvaneTheme.palette.shadow.b,
                                  (surface.darkFrame ? 0.55 : 0.10) * (1 - index / 8) / 2)
        }
    }

    Rectangle {
        id: column
        objectName: "desktop-app-surface-column"
        anchors.horizontalCenter: parent.horizontalCenter
        width: surface.columnWidth
        height: surface.height
        color: TolvaneTheme.bg
    }
}
