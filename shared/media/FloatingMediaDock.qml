import QtQuick
import Vesk.Ui

// The floating bar over the screens: 70 high, resting at the top or the
// bottom of this area, dragged vertically and snapped to an end on release.
// Fill the area with it; the content goes into the bar.
Item {
    id: dock

    property FloatingCallDockController controller
    property real topInset: 0
    property real keyboardInset: 0
    property real safeLeft: 0
    property real safeRight: 0
    property real safeBottom: 0
    readonly property alias dockState: dockState
    readonly property alias bar: bar
    default property alias content: bar.data

    FloatingMediaDockState {
        id: dockState
        controller: dock.controller
        areaWidth: dock.width
        areaHeight: dock.height
        safeLeft: dock.safeLeft
        safeRight: dock.safeRight
        safeBottom: dock.safeBottom
        keyboard: dock.keyboardInset
        topInset: dock.topInset
    }

    Item {
        id: bar
        objectName: PlaybackWidgets.dockDragArea
        x: dockState.dockLeft
        y: dockState.dockTop
        width: dockState.dockWidth
        height: 70

        Behavior on y {
            enabled: TolvaneTheme.animationsEnabled && !dockState.dragging
            NumberAnimation {
                duration: 180
                easing.type: Easing.OutCubic
            }
        }

        DragHandler {
            id: drag
            target: null
            xAxis.enabled: false
            enabled: dockState.travel > 0
            property real lastY: 0
            property real velocity: 0
            property bool ungrabbed: false
            property bool wasCanceled: false

            // A grab taken away, or the travel gone mid-drag (the handler is
            // then disabled), cancels. A plain release ungrabs before its
            // cancellation arrives, so the choice waits for both.
            function release() {
                if (wasCanceled || !enabled)
                    dockState.cancel()
                else
                    dockState.finish(velocity)
            }

            onActiveChanged: {
                if (active) {
                    lastY = 0
                    velocity = 0
                    ungrabbed = false
                    wasCanceled = false
                    dockState.start()
                } else {
                    Qt.callLater(release)
                }
            }
            onGrabChanged: (transition, point) => {
                if (transition === PointerDevice.UngrabExclusive)
                    ungrabbed = true
                else if (transition === PointerDevice.CancelGrabExclusive && !ungrabbed)
                    wasCanceled = true
            }
            onTranslationChanged: {
                if (!active)
                    return
                dockState.dragBy(translation.y - lastY)
                lastY = translation.y
            }
            onCentroidChanged: {
                if (active)
                    velocity = centroid.velocity.y
            }
        }
    }
}
