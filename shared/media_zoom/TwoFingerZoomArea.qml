import QtQuick
import Vesk.Ui

// Feeds a TwoFingerZoomRecognizer with the touch points over its parent.
// The point handlers only watch; the pinch handler claims both fingers once
// two are down, so the scrollable beneath stops while they pinch. Mouse and
// pen never reach the recogniser.
Item {
    id: area

    required property TwoFingerZoomRecognizer recognizer

    WatchedPoint {
        acceptedDevices: PointerDevice.TouchScreen
        onPointPressed: (id, position, touch) => area.recognizer.pointerDown(id, position, touch)
        onPointMoved: (id, position) => area.recognizer.pointerMove(id, position)
        onPointReleased: (id) => area.recognizer.pointerUp(id)
        onPointCanceled: (id) => area.recognizer.pointerUp(id)
    }
    WatchedPoint {
        acceptedDevices: PointerDevice.TouchScreen
        onPointPressed: (id, position, touch) => area.recognizer.pointerDown(id, position, touch)
        onPointMoved: (id, position) => area.recognizer.pointerMove(id, position)
        onPointReleased: (id) => area.recognizer.pointerUp(id)
        onPointCanceled: (id) => area.recognizer.pointerUp(id)
    }

    PinchHandler {
        acceptedDevices: PointerDevice.TouchScreen
        minimumPointCount: 2
        maximumPointCount: 2
        enabled: area.recognizer.enabled || area.recognizer.active
        target: null
    }
}
