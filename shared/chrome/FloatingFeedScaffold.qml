import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// The feed's page frame: the body under a floating toolbar that hides while
// the body scrolls down; the toolbar's centre toggle opens the menu panel.
Rectangle {
    id: scaffold

    property Component leading
    property Component trailing
    property Component menu
    // Built with `atTop`, whether the body is at its start.
    property Component title
    // The body's own vertical scrollable.
    property Flickable flickable
    default property alias body: bodyHolder.data
    readonly property alias chrome: chrome
    readonly property bool animate: TolvaneTheme.animationsEnabled

    color: TolvaneTheme.surface

    FloatingFeedChrome {
        id: chrome
    }

    Connections {
        target: scaffold.flickable
        property real lastY: scaffold.flickable ? scaffold.flickable.contentY : 0
        function onMovementStarted() { chrome.scrollStarted() }
        function onContentYChanged() {
            const y = scaffold.flickable.contentY
            const delta = y - lastY
            lastY = y
            if (delta !== 0)
                chrome.scrollUpdated(delta, y - scaffold.flickable.originY, 0)
        }
    }

    Item {
        id: bodyHolder
        anchors.fill: parent
    }

    // A tap outside the toolbar and the menu closes the menu; the tap still
    // reaches the body.
    MouseArea {
        anchors.fill: parent
        enabled: chrome.menuOpen
        onPressed: (event) => {
            chrome.tapOutside()
            event.accepted = false
        }
    }

    Item {
        id: toolbar
        objectName: UiKeys.floatingFeedToolbar
        x: 8
        width: parent.width - 16
        height: 56
        y: chrome.chromeVisible ? 0 : -1.15 * height
        opacity: chrome.chromeVisible ? 1 : 0
        enabled: chrome.chromeVisible
        Behavior on y {
            enabled: scaffold.animate
            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
        }
        Behavior on opacity {
            enabled: scaffold.animate
            NumberAnimation { duration: 180 }
        }

        Rectangle {
            id: leadingBox
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: leadingLoader.item ? leadingLoader.item.implicitWidth : 0
            height: leadingLoader.item ? leadingLoader.item.implicitHeight : 0
            radius: 28
            color: Qt.alpha(TolvaneTheme.surface, 0.95)
            clip: true
            Loader { id: leadingLoader; sourceComponent: scaffold.leading }
        }

        T.AbstractButton {
            id: toggle
            objectName: UiKeys.feedSourceMenuToggle
            anchors.centerIn: parent
            leftPadding: 12
            rightPadding: 12
            topPadding: 9
            bottomPadding: 9
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            checkable: false
            Accessible.role: Accessible.Button
            Accessible.name: chrome.toggleLabel
            Accessible.checkable: true
            Accessible.checked: chrome.menuOpen
            onClicked: chrome.toggleMenu()

            contentItem: Loader {
                id: titleLoader
                sourceComponent: scaffold.title
                onLoaded: {
                    if ("atTop" in item)
                        item.atTop = Qt.binding(function () { return chrome.atTop })
                }
            }
            background: Rectangle {
                radius: 24
                color: "transparent"
            }
        }

        Rectangle {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: trailingLoader.item ? trailingLoader.item.implicitWidth : 0
            height: trailingLoader.item ? trailingLoader.item.implicitHeight : 0
            radius: 28
            color: Qt.alpha(TolvaneTheme.surface, 0.95)
            clip: true
            Loader { id: trailingLoader; sourceComponent: scaffold.trailing }
        }
    }

    Loader {
        visible: chrome.menuOpen
        active: chrome.menuOpen
        x: 56
        y: 56
        width: parent.width - 112
        sourceComponent: scaffold.menu
    }
}
