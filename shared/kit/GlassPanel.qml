import QtQuick
import Vesk.Ui

// A card of the page: a rounded box on the surface colour, with a one-pixel
// glass line only in the dark palette. The child sits inside `inset` (each
// side may differ); the box sits inside `margin`.
Item {
    id: panel

    default property alias content: holder.data
    property real radius: 24
    property real inset: 0
    property real insetLeft: inset
    property real insetTop: inset
    property real insetRight: inset
    property real insetBottom: inset
    property real margin: 0
    property real marginLeft: margin
    property real marginTop: margin
    property real marginRight: margin
    property real marginBottom: margin
    readonly property Item child: holder.children.length > 0 ? holder.children[0] : null

    implicitWidth: (child ? child.implicitWidth : 0) + insetLeft + insetRight + marginLeft + marginRight
    implicitHeight: holder.childrenRect.height + insetTop + insetBottom + marginTop + marginBottom

    Rectangle {
        id: box
        objectName: panel.objectName ? panel.objectName + "-box" : ""
        x: panel.marginLeft
        y: panel.marginTop
        width: Math.max(0, panel.width - panel.marginLeft - panel.marginRight)
        height: Math.max(0, panel.height - panel.marginTop - panel.marginBottom)
        radius: panel.radius
        color: TolvaneTheme.surface
        border.width: TolvaneTheme.palette.isDark ? 1 : 0
        border.color: TolvaneTheme.glassLine
        clip: true

        Item {
            id: holder
            x: panel.insetLeft
            y: panel.insetTop
            width: Math.max(0, box.width - panel.insetLeft - panel.insetRight)
            height: Math.max(0, box.height - panel.insetTop - panel.insetBottom)
        }
    }
}
