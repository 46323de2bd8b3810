import QtQuick

// One pointer watched through a passive grab, reported with its id. Give a
// view several of these as siblings: each then takes a point the others
// have not taken.
PointHandler {
    signal pointPressed(int id, point position, bool touch)
    signal pointMoved(int id, point position)
    signal pointReleased(int id, point position)
    signal pointCanceled(int id)

    onActiveChanged: {
        if (active)
            pointPressed(point.id, point.position, point.device.type === PointerDevice.TouchScreen)
        else
            pointReleased(point.id, point.position)
    }
    onPointChanged: {
        if (active)
            pointMoved(point.id, point.position)
    }
    onCanceled: (point) => pointCanceled(point.id)
}
