import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// A popup menu on the surface colour; items are TolvaneMenuItem.
T.Menu {
    id: control

    readonly property var d: TolvaneTheme.data

    implicitWidth: Math.max(200, contentWidth + leftPadding + rightPadding)
    implicitHeight: contentHeight + topPadding + bottomPadding
    padding: 6

    delegate: TolvaneMenuItem {}

    contentItem: ListView {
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
