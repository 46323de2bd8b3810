import QtQuick
import Vesk.Ui

// Draws a navigator: its pages stacked, sheets and dialogs over them, and
// its snack bars on top. Routes report the ends of their transitions back,
// so results arrive only after a route has gone.
FocusScope {
    id: view

    required property TolvaneNavigator navigator

    // The current route takes the keyboard (Escape closes overlays).
    focus: true
    Component.onCompleted: navigator.viewAttached = true
    Component.onDestruction: {
        if (navigator)
            navigator.viewAttached = false
    }

    Repeater {
        model: view.navigator.routes
        delegate: RouteFrame {
            navigator: view.navigator
            width: view.width
            height: view.height
        }
    }

    TolvaneSnackBarView {
        anchors.fill: parent
        snackBars: view.navigator.snackBars
    }
}
