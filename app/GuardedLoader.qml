import QtQuick
import Vesk.Ui
import Vesk.App

// A Loader of the root that reports a component failing to build and puts
// the error surface in its place.
Loader {
    id: guarded

    property url pageUrl
    property var pageProperties: ({})
    readonly property bool failed: status === Loader.Error || _replaced

    property bool _replaced: false
    property bool _ready: false

    function _load() {
        _replaced = false
        if (pageUrl.toString() === "") {
            source = ""
            return
        }
        setSource(pageUrl, pageProperties)
    }

    // Shows this page now, also when it is the page already shown (its
    // inputs then change).
    function show(url, properties) {
        pageProperties = properties
        if (pageUrl.toString() === url.toString()) {
            if (_ready)
                _load()
        } else {
            pageUrl = url
        }
    }

    onPageUrlChanged: if (_ready) _load()
    Component.onCompleted: {
        _ready = true
        _load()
    }
    onStatusChanged: {
        if (status !== Loader.Error)
            return
        AppErrorHooks.renderError(pageUrl.toString())
        _replaced = true
        sourceComponent = errorSurface
    }

    Component {
        id: errorSurface
        ReleaseErrorSurface {}
    }
}
