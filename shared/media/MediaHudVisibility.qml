import QtQuick
import Vesk.Ui

// Fades its child in and out with `shown` (150 ms, none when the theme asks
// for reduced animations); a hidden child takes no pointer, focus or
// accessibility.
Item {
    id: hud

    property bool shown: true
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        objectName: "media-hud-visibility-holder"
        anchors.fill: parent
        opacity: hud.shown ? 1 : 0
        enabled: hud.shown
        visible: opacity > 0
        Accessible.ignored: !hud.shown

        Behavior on opacity {
            enabled: TolvaneTheme.animationsEnabled
            NumberAnimation { duration: 150 }
        }
    }
}
