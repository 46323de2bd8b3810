import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// A popup menu on the surface colour; items are TolvaneMenuItem.
T.Menu {
    id: control

    readonly property var d: TolvaneTheme.data

    // A ListView has no implicit width of its own: without this every
    // entry gets the minimum and a long label runs past the edge.
    readonly property real widestItem: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item)
                widest = Math.max(widest, item.implicitWidth)
        }
        return widest
    }

    implicitWidth: Math.max(200, contentWidth + leftPadding + rightPadding)
    implicitHeight: contentHeight + topPadding + bottomPadding
    // Kept inside the window, narrower there when it must.
    readonly property var hostWindow: parent ? parent.Window.window : null
    width: hostWindow ? Math.min(implicitWidth, hostWindow.width - 2 * margins) : implicitWidth
    margins: 8
    padding: 6

    delegate: TolvaneMenuItem {}

    contentItem: ListView {
        implicitWidth: control.widestItem
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
    }

    background: Rectangle {
        radius: control.d.popupMenuRadius
        color: control.d.popupMenuColor
        border.width: 1
        border.color: TolvaneTheme.glassLine
    }
}
