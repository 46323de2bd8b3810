import QtQuick
import Vesk.Ui

// The base of the kit's tappable views: pointer and keyboard activation,
// hover and press state for the ink layer, and an accessibility button
// (accessibleName, and the states of TolvaneAccessibleButton). Views built
// on it are named through accessibleName: an Accessible.name of their own
// is not what a screen reader hears.
// `action` is the callback; without one the view is disabled (a view that
// stays enabled without an action sets `enabled: true` itself).
TolvaneAccessibleButton {
    id: pressable

    property var action: null
    readonly property bool actionable: typeof action === "function"
    readonly property bool hovered: hover.hovered
    readonly property bool pressed: tap.pressed || keyPressed
    property bool keyPressed: false

    signal activated()

    function activate() {
        if (!enabled)
            return
        activated()
        if (actionable)
            action()
    }

    enabled: actionable
    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.focusable: true
    onPressRequested: activate()

    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            keyPressed = !event.isAutoRepeat
            event.accepted = true
        }
    }
    Keys.onReleased: function (event) {
        if ((event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                && !event.isAutoRepeat && keyPressed) {
            keyPressed = false
            event.accepted = true
            activate()
        }
    }
    onActiveFocusChanged: if (!activeFocus) keyPressed = false

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        id: tap
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: pressable.activate()
    }
}
