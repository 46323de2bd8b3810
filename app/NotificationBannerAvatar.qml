import QtQuick
import QtQuick.Shapes
import Vesk.Ui

// The banner's 48-pixel picture: the avatar or preview image through the
// cached image view when there is one (the tile shows while it loads and
// when it fails), else the kind's tile.
Item {
    id: avatar

    property string imageUrl
    // "phone", "chat", "shield" or "bell".
    property string icon: "bell"
    property color tileColor: "#5262F5"

    readonly property var paths: ({
        "phone": "M7 4 L9.5 4 L11 8 L9 9.5 Q10.5 12.5 14.5 15 L16 13 L20 14.5 V17 Q20 19.5 17.5 19.5 Q11 19 7.5 15.5 Q4.5 12 4.5 6.5 Q4.5 4 7 4 Z",
        "chat": "M7 4.5 H18 Q20 4.5 20 6.5 V14 Q20 16 18 16 H9.5 L5 19.5 V6.5 Q5 4.5 7 4.5 Z",
        "shield": "M12 3.5 L19 6 V11.5 Q19 17 12 20.5 Q5 17 5 11.5 V6 Z",
        "bell": "M12 4 Q17 4 17 10 V14 L19 17 H5 L7 14 V10 Q7 4 12 4 Z M10 19 Q12 21 14 19"
    })

    implicitWidth: 48
    implicitHeight: 48
    Accessible.ignored: true

    Rectangle {
        id: tile
        anchors.fill: parent
        radius: 16
        color: Qt.rgba(avatar.tileColor.r, avatar.tileColor.g, avatar.tileColor.b, 0.12)
        visible: !picture.ready

        Shape {
            width: 24
            height: 24
            anchors.centerIn: parent
            antialiasing: true
            ShapePath {
                strokeColor: avatar.tileColor
                strokeWidth: 1.9
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                PathSvg { path: avatar.paths[avatar.icon] || avatar.paths["bell"] }
            }
        }
    }

    CachedAppImage {
        id: picture
        anchors.fill: parent
        url: avatar.imageUrl
        fit: "cover"
        boxWidth: 48
        boxHeight: 48
        diskCache: true
        visible: ready
        clip: true
    }
}
