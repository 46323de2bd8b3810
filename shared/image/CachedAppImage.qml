import QtQuick
import QtQuick.Window
import Vesk.Ui

// The one image view: resolves the reference, loads it by its road, decodes
// no larger than the box needs, and shows the placeholder while loading and
// the error view when the picture cannot be shown. The picture is centred.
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
    property Component placeholder: null
    property Component errorView: null
    readonly property int shownView: state.view
    // The picture is decoded and on screen.
    readonly property bool ready: state.view === CachedAppImageState.Image && picture.status === Image.Ready
    signal error()
    signal imageSize(size size)

    implicitWidth: boxWidth >= 0 ? boxWidth : 0
    implicitHeight: boxHeight >= 0 ? boxHeight : 0
    Accessible.ignored: true

    CachedAppImageState {
        id: state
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
            reference: state.demoReference
            fallback: view.placeholder ? view.placeholder : fallback
        }
    }

    Loader {
        objectName: "cached-app-image-overlay"
        anchors.fill: parent
        readonly property bool loading: state.view === CachedAppImageState.Loading
                                        || (state.view === CachedAppImageState.Image && picture.status !== Image.Ready)
        active: loading || state.view === CachedAppImageState.Error || state.view === CachedAppImageState.Demo
        sourceComponent: state.view === CachedAppImageState.Demo ? demo
                       : state.view === CachedAppImageState.Error
                         ? (view.errorView ? view.errorView : view.placeholder ? view.placeholder : fallback)
                         : (view.placeholder ? view.placeholder : fallback)
    }

    Image {
        id: picture
        objectName: "cached-app-image-picture"
        anchors.fill: parent
        visible: state.view === CachedAppImageState.Image && status === Image.Ready
        source: state.imageSource
        sourceSize: state.decodeSize
        fillMode: state.fillMode
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignVCenter
        asynchronous: true
        clip: fillMode === Image.PreserveAspectCrop || fillMode === Image.Pad
        onStatusChanged: {
            if (status === Image.Ready)
                state.imageReady()
            else if (status === Image.Error)
                state.imageFailed()
        }
    }
}
