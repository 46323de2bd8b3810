import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// A picture inside a page: a two-finger pinch lifts it into a black
// full-screen view that follows the fingers; Esc, the close button and the
// system back (a back entry on `navigator`) close it. Without
// `zoomedComponent` the child itself moves there with its state while a
// box of its size holds its place.
Item {
    id: media

    property Component zoomedComponent
    property alias minScale: pinch.minScale
    property alias maxScale: pinch.maxScale
    // The current route's navigator, for the back entry.
    property QtObject navigator
    default property alias content: slot.data
    readonly property alias showing: pinch.showing
    readonly property Item child: slot.children.length > 0 ? slot.children[0] : null
    property var backEntry: null

    implicitWidth: pinch.showing ? pinch.baseSize.width : (child ? child.implicitWidth : 0)
    implicitHeight: pinch.showing ? pinch.baseSize.height : (child ? child.implicitHeight : 0)

    PinchZoomMediaState {
        id: pinch
    }

    function show(focal) {
        const c = media.child
        if (!c || !pinch.show(c, c.mapFromItem(media, focal.x, focal.y), media.zoomedComponent !== null))
            return
        if (media.navigator && media.navigator.addBackEntry)
            media.backEntry = media.navigator.addBackEntry(function () { media.hide(true) })
        if (!media.zoomedComponent)
            c.parent = box
        overlay.open()
    }

    function hide(fromBack) {
        if (!pinch.showing)
            return
        pinch.hide()
        // The fingers that opened the view were lifted over it.
        twoFingers.reset()
        if (media.backEntry !== null && !fromBack && media.navigator)
            media.navigator.removeBackEntry(media.backEntry)
        media.backEntry = null
        if (media.child === null && box.children.length > 0)
            box.children[0].parent = slot
        overlay.close()
    }

    Component.onDestruction: {
        if (media.backEntry !== null && media.navigator)
            media.navigator.removeBackEntry(media.backEntry)
    }

    Item {
        id: slot
        width: pinch.showing ? pinch.baseSize.width : media.width
        height: pinch.showing ? pinch.baseSize.height : media.height
    }

    TwoFingerZoomRecognizer {
        id: twoFingers
        enabled: !pinch.showing
        onStarted: (focal) => media.show(focal)
        onUpdated: (focal, scale) => {
            const p = viewport.mapFromItem(media, focal.x, focal.y)
            pinch.pinch(p, scale, Qt.size(viewport.width, viewport.height))
        }
    }
    TwoFingerZoomArea {
        anchors.fill: parent
        recognizer: twoFingers
    }

    T.Popup {
        id: overlay
        parent: T.Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        focus: true
        padding: 0
        closePolicy: T.Popup.CloseOnEscape
        onClosed: media.hide(false)

        background: Rectangle {
            objectName: "pinch-zoom-fullscreen"
            color: "black"
        }

        contentItem: Item {
            MediaZoomViewport {
                id: viewport
                anchors.fill: parent
                controller: pinch.controller
                active: true
                maxScale: 5
                doubleTapZoom: true

                Item {
                    anchors.fill: parent
                    Item {
                        id: box
                        readonly property real ratio: pinch.baseSize.height > 0
                                                      ? pinch.baseSize.width / pinch.baseSize.height : 1
                        width: Math.min(parent.width, parent.height * ratio)
                        height: width / ratio
                        anchors.centerIn: parent
                    }
                    Loader {
                        anchors.fill: parent
                        active: pinch.showing && media.zoomedComponent !== null
                        sourceComponent: media.zoomedComponent
                    }
                }
            }

            T.Button {
                objectName: "pinch-zoom-close"
                x: 12
                y: 12
                width: 48
                height: 48
                padding: 0
                Accessible.name: "Закрыть просмотр"
                onClicked: media.hide(false)
                contentItem: TolvaneIcon {
                    name: "close"
                    color: "white"
                    size: 24
                }
                background: Rectangle {
                    radius: width / 2
                    color: Qt.rgba(0, 0, 0, 0.54)
                }
                TolvaneToolTip {
                    visible: parent.hovered
                    text: "Закрыть просмотр"
                }
            }
        }
    }
}
