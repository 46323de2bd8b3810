import QtQuick
import QtQuick.Shapes
import Vesk.Ui

// The kit's line icons, drawn on a 24-unit grid in the given colour.
Item {
    id: icon

    property string name
    property color color: TolvaneTheme.ink
    property real size: TolvaneTheme.data.iconSize

    // Outlines, and the solid parts some icons have.
    readonly property var strokes: ({
        "home": "M4 10.5 L12 4 L20 10.5 V19 Q20 20 19 20 H14.5 V14.5 H9.5 V20 H5 Q4 20 4 19 Z",
        "travel_explore": "M17.5 10.5 A7 7 0 1 1 3.5 10.5 A7 7 0 1 1 17.5 10.5 M3.5 10.5 H17.5 M10.5 3.5 Q6.5 10.5 10.5 17.5 Q14.5 10.5 10.5 3.5 M15.6 15.6 L20.5 20.5",
        "chat_bubble_outline": "M7 4.5 H18 Q20 4.5 20 6.5 V14 Q20 16 18 16 H9.5 L5 19.5 V6.5 Q5 4.5 7 4.5 Z",
        "smart_display": "M5 5 H19 Q21 5 21 7 V17 Q21 19 19 19 H5 Q3 19 3 17 V7 Q3 5 5 5 Z",
        "person_outline": "M15.5 8 A3.5 3.5 0 1 1 8.5 8 A3.5 3.5 0 1 1 15.5 8 M5 20 Q5 14 12 14 Q19 14 19 20",
        "close": "M6 6 L18 18 M18 6 L6 18",
        "back": "M15 5 L8 12 L15 19",
        "refresh": "M19 12 A7 7 0 1 1 16.95 7.05 M17.5 3.5 V7.5 H13.5",
        "check": "M5 12.5 L10 17.5 L19 7"
    })
    readonly property var fills: ({
        "smart_display": "M10 8.8 L15.6 12 L10 15.2 Z"
    })

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Shape {
        width: 24
        height: 24
        anchors.centerIn: parent
        scale: icon.size / 24
        antialiasing: true

        ShapePath {
            strokeColor: icon.color
            strokeWidth: 1.9
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: icon.strokes[icon.name] || "M12 12" }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: icon.fills[icon.name] ? icon.color : "transparent"
            PathSvg { path: icon.fills[icon.name] || "M12 12" }
        }
    }
}
