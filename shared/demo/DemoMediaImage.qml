import QtQuick
import Vesk.Ui

// A demo reference shows packaged demo art (the painted scene where the
// sprite cannot fill the box); any other reference the cached image view.
Item {
    id: media

    property string url
    property string fit: "cover"
    property bool diskCache: true
    property Component placeholder: null
    property Component errorView: null
    readonly property string reference: url.trim()
    readonly property bool demo: DemoMediaRules.isDemo(reference)
    signal error()
    signal imageSize(size size)

    Accessible.ignored: true

    Component {
        id: painter
        DemoMediaPainter {
            objectName: "demo-media-painter"
            reference: media.reference
        }
    }
    Component {
        id: sprite
        DemoSpriteImage {
            reference: media.reference
            fallback: painter
        }
    }
    Component {
        id: cached
        CachedAppImage {
            url: media.reference
            fit: media.fit
            diskCache: media.diskCache
            placeholder: media.placeholder
            errorView: media.errorView ? media.errorView : media.placeholder
            onError: media.error()
            onImageSize: size => media.imageSize(size)
        }
    }

    Loader {
        objectName: "demo-media-content"
        anchors.fill: parent
        sourceComponent: media.demo ? sprite : cached
    }
}
