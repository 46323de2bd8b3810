import QtQuick
import QtQuick.Window
import Vesk.Ui

// The one image view: resolves the reference, loads it by its road, decodes
// no larger than the box needs, and shows the placeholder while loading and
// the error view when the picture cannot be shown. The picture is centred.
// A public picture stays until its replacement is decoded; a scoped one
// never outlives its source or its account.
Item {
    id: view

    property string url
    property string fit: "cover"
    property real boxWidth: -1
    property real boxHeight: -1
    property int cacheWidth: -1
    property int cacheHeight: -1
    property bool original: false
    property bool diskCache: true
    property bool zoomable: false
    // The current route's navigator, for the zoomed view's back entry.
    property QtObject navigator: null
    property Component placeholder: null
    property Component errorView: null
    readonly property int shownView: imageState.view
    // The picture is decoded and on screen.
    readonly property bool ready: frameLoader.item !== null && frameLoader.item.ready
                                  || zoomLoader.item !== null && zoomLoader.item.ready
    signal error()
    signal imageSize(size size)

    implicitWidth: boxWidth >= 0 ? boxWidth : 0
    implicitHeight: boxHeight >= 0 ? boxHeight : 0
    Accessible.ignored: true

    CachedAppImageState {
        id: imageState
        url: view.url
        fit: view.fit
        boxWidth: view.boxWidth
        boxHeight: view.boxHeight
        cacheWidth: view.cacheWidth
        cacheHeight: view.cacheHeight
        original: view.original
        diskCache: view.diskCache
        availableWidth: view.width
        availableHeight: view.height
        devicePixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
        onFailed: view.error()
        onImageSize: size => view.imageSize(size)
    }

    Component {
        id: fallback
        MediaLoadingFallback {}
    }
    Component {
        id: demo
        DemoSpriteImage {
            reference: imageState.demoReference
            fallback: view.placeholder ? view.placeholder : fallback
        }
    }

    // What the view shows: the loading or error view beneath two pictures,
    // the one on screen and the one that replaces it once decoded.
    Component {
        id: frame
        Item {
            id: content
            property Image front: first
            readonly property Image back: front === first ? second : first
            readonly property bool ready: imageState.view === CachedAppImageState.Image && front.status === Image.Ready
                                          && front.source.toString() === imageState.imageSource.toString()
            readonly property bool picturing: front.status === Image.Ready
                                              && (imageState.view === CachedAppImageState.Image
                                                  || imageState.view === CachedAppImageState.Loading && imageState.keepsPrevious)

            function sameSize(a, b) {
                return a.width === b.width && a.height === b.height
            }
            function present() {
                const source = imageState.imageSource
                const size = imageState.decodeSize
                if (source.toString() === "") {
                    // Loading a public replacement: the old picture stays meanwhile.
                    if (!(imageState.view === CachedAppImageState.Loading && imageState.keepsPrevious))
                        front.source = ""
                    back.source = ""
                    return
                }
                if (front.source.toString() === source.toString() && sameSize(front.asked, size)) {
                    back.source = ""
                    return
                }
                if (imageState.keepsPrevious && front.status === Image.Ready) {
                    back.cache = imageState.imageCached
                    back.asked = size
                    back.sourceSize = size
                    back.source = source
                } else {
                    back.source = ""
                    front.cache = imageState.imageCached
                    front.asked = size
                    front.sourceSize = size
                    front.source = source
                }
            }
            function settled(image) {
                if (image === back) {
                    if (image.status !== Image.Ready && image.status !== Image.Error)
                        return
                    const old = front
                    front = image
                    old.source = ""
                }
                if (image.status === Image.Ready)
                    imageState.imageReady()
                else if (image.status === Image.Error)
                    imageState.imageFailed()
            }

            Connections {
                target: imageState
                function onViewChanged() { content.present() }
                function onLayoutChanged() { content.present() }
            }
            Component.onCompleted: present()

            Loader {
                objectName: "cached-app-image-overlay"
                anchors.fill: parent
                active: !content.picturing && (imageState.view === CachedAppImageState.Loading
                                               || imageState.view === CachedAppImageState.Image
                                               || imageState.view === CachedAppImageState.Error
                                               || imageState.view === CachedAppImageState.Demo)
                sourceComponent: imageState.view === CachedAppImageState.Demo ? demo
                               : imageState.view === CachedAppImageState.Error
                                 ? (view.errorView ? view.errorView : view.placeholder ? view.placeholder : fallback)
                                 : (view.placeholder ? view.placeholder : fallback)
            }

            Image {
                id: first
                // The decode size asked for (sourceSize reads back the picture's own).
                property size asked
                objectName: content.front === first ? "cached-app-image-picture" : "cached-app-image-next"
                anchors.fill: parent
                visible: content.front === first && content.picturing
                fillMode: imageState.fillMode
                horizontalAlignment: Image.AlignHCenter
                verticalAlignment: Image.AlignVCenter
                asynchronous: true
                clip: fillMode === Image.PreserveAspectCrop || fillMode === Image.Pad
                onStatusChanged: content.settled(first)
            }
            Image {
                id: second
                property size asked
                objectName: content.front === second ? "cached-app-image-picture" : "cached-app-image-next"
                anchors.fill: parent
                visible: content.front === second && content.picturing
                fillMode: imageState.fillMode
                horizontalAlignment: Image.AlignHCenter
                verticalAlignment: Image.AlignVCenter
                asynchronous: true
                clip: fillMode === Image.PreserveAspectCrop || fillMode === Image.Pad
                onStatusChanged: content.settled(second)
            }
        }
    }

    Loader {
        id: frameLoader
        anchors.fill: parent
        active: !view.zoomable
        sourceComponent: frame
    }

    // While zoomed, the full-size picture, fitted whole (loaded by URL: a
    // view cannot name its own type).
    Component {
        id: zoomed
        Loader {
            Component.onCompleted: setSource(Qt.resolvedUrl("CachedAppImage.qml"), {
                url: view.url,
                placeholder: view.placeholder,
                errorView: view.errorView,
                diskCache: view.diskCache,
                fit: "contain",
                original: true,
                zoomable: false
            })
        }
    }
    Loader {
        id: zoomLoader
        objectName: "cached-app-image-zoom"
        anchors.fill: parent
        active: view.zoomable
        sourceComponent: PinchZoomMedia {
            minScale: 1
            maxScale: 5
            zoomedComponent: zoomed
            navigator: view.navigator
            property alias ready: inner.ready
            Loader {
                id: inner
                readonly property bool ready: item !== null && item.ready
                width: parent ? parent.width : 0
                height: parent ? parent.height : 0
                sourceComponent: frame
            }
        }
    }
}
