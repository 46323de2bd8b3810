import QtQuick
import Vesk.Ui

// Feeds a TwoFingerZoomRecognizer with the touch points over its parent.
// The point handlers only watch; once two fingers are down the surface holds
// them, so the scrollable beneath stops while they pinch and every move of
// both reaches the recogniser. Mouse and pen never reach it.
TwoFingerZoomSurface {
    id: area

    required recognizer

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
}
