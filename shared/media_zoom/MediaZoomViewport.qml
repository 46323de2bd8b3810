import QtQuick
import Vesk.Ui

// A zoomable frame: two fingers pinch, a double tap toggles 3×, one finger
// (or the mouse) pans while zoomed in; the content is drawn through the
// zoom matrix. Qt 6.4 has no named accessibility actions, so "Увеличить"
// and "Сбросить увеличение" are the increase and decrease actions.
Item {
    id: viewport

    property alias controller: zoom.controller
    property alias active: zoom.active
    property alias maxScale: zoom.maxScale
    property alias doubleTapZoom: zoom.doubleTapZoom
    readonly property alias zoomedIn: zoom.zoomedIn
    readonly property alias zoomState: zoom
    default property alias content: transformed.data
    signal zoomChanged(bool zoomedIn)

    clip: true
    Accessible.role: Accessible.Graphic
    Accessible.description: "Действия: Увеличить, Сбросить увеличение"
    Accessible.onIncreaseAction: zoom.zoomIn()
    Accessible.onDecreaseAction: zoom.resetZoom()

    MediaZoomViewportState {
        id: zoom
        viewportSize: Qt.size(viewport.width, viewport.height)
        onZoomChanged: (zoomedIn) => viewport.zoomChanged(zoomedIn)
    }

    Item {
        id: transformed
        objectName: "media-zoom-transform"
        width: viewport.width
        height: viewport.height
        transform: Matrix4x4 { matrix: zoom.matrix }
    }

    // At 1×: our two-finger recogniser, so one-finger drags pass beneath.
    TwoFingerZoomRecognizer {
        id: twoFingers
        enabled: !zoom.zoomedIn
        onStarted: (focal) => zoom.gestureStarted(focal)
        onUpdated: (focal, scale) => zoom.gestureUpdated(focal, scale)
    }
    TwoFingerZoomArea {
        anchors.fill: parent
        recognizer: twoFingers
    }

    // Above the content, so its own handlers never hide these gestures.
    Item {
        anchors.fill: parent
        // Zoomed in: one finger pans, two pinch.
        DragHandler {
            id: pan
            enabled: zoom.zoomedIn
            target: null
            maximumPointCount: 1
            onActiveChanged: if (active) zoom.gestureStarted(centroid.position)
            onCentroidChanged: if (active) zoom.gestureUpdated(centroid.position, 1)
        }
        PinchHandler {
            id: zoomedPinch
            enabled: zoom.zoomedIn
            target: null
            minimumPointCount: 2
            maximumPointCount: 2
            onActiveChanged: if (active) zoom.gestureStarted(centroid.position)
            onActiveScaleChanged: if (active) zoom.gestureUpdated(centroid.position, activeScale)
            onCentroidChanged: if (active) zoom.gestureUpdated(centroid.position, activeScale)
        }

        TapHandler {
            enabled: zoom.doubleTapZoom
            onDoubleTapped: (eventPoint) => zoom.doubleTapped(eventPoint.position)
        }
    }
}
