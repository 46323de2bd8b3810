import QtQuick

// One pointer watched through a passive grab, reported with its id. Give a
// view several of these as siblings: each then takes a point the others
// have not taken. A handler turns inactive before it says the grab was
// cancelled, so the end of a point is told once the delivery is over:
// released, or cancelled when the grab was taken away.
PointHandler {
    id: handler

    signal pointPressed(int id, point position, bool touch)
    signal pointMoved(int id, point position)
    signal pointReleased(int id, point position)
    signal pointCanceled(int id)

    property var ending: ({})

    onActiveChanged: {
        if (active) {
            pointPressed(point.id, point.position, point.device.type === PointerDevice.TouchScreen)
            return
        }
        const id = point.id
        const position = point.position
        handler.ending[id] = false
        Qt.callLater(function () {
            const canceled = handler.ending[id] === true
            delete handler.ending[id]
            if (canceled)
                handler.pointCanceled(id)
            else
                handler.pointReleased(id, position)
        })
    }
    onPointChanged: {
        if (active)
            pointMoved(point.id, point.position)
    }
    onCanceled: (point) => {
        if (point.id in handler.ending)
            handler.ending[point.id] = true
        else
            handler.pointCanceled(point.id)
    }
}
