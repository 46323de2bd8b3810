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
        "brightness_auto": "M20 12 A8 8 0 1 1 4 12 A8 8 0 1 1 20 12 M9 16 L12 8 L15 16 M10.1 13.2 H13.9",
        "light_mode": "M16 12 A4 4 0 1 1 8 12 A4 4 0 1 1 16 12 M12 2.5 V4.5 M12 19.5 V21.5 M2.5 12 H4.5 M19.5 12 H21.5 M5.3 5.3 L6.7 6.7 M17.3 17.3 L18.7 18.7 M5.3 18.7 L6.7 17.3 M17.3 6.7 L18.7 5.3",
        "dark_mode": "M20 14.5 A8 8 0 1 1 9.5 4 A6.5 6.5 0 0 0 20 14.5 Z",
        "chevron_right": "M9.5 6 L15.5 12 L9.5 18",
        "lock_open": "M6 11 H18 Q19 11 19 12 V19 Q19 20 18 20 H6 Q5 20 5 19 V12 Q5 11 6 11 Z M8 11 V7.5 A4 4 0 0 1 15.8 6.3 M12 14.5 V16.5",
        "password": "M3 18.5 H21",
        "back": "M15 5 L8 12 L15 19",
        "refresh": "M19 12 A7 7 0 1 1 16.95 7.05 M17.5 3.5 V7.5 H13.5",
        "check": "M5 12.5 L10 17.5 L19 7"
    })
    readonly property var fills: ({
        "smart_display": "M10 8.8 L15.6 12 L10 15.2 Z",
        "password": "M7.6 11 A1.6 1.6 0 1 1 4.4 11 A1.6 1.6 0 1 1 7.6 11 Z M13.6 11 A1.6 1.6 0 1 1 10.4 11 A1.6 1.6 0 1 1 13.6 11 Z M19.6 11 A1.6 1.6 0 1 1 16.4 11 A1.6 1.6 0 1 1 19.6 11 Z"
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
