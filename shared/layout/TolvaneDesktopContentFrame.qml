import QtQuick
import Vesk.Ui

// Limits a shell section's width on the desktop: its area in the given
// background (the page's when none), the content at the top centre, as
// wide as the area allows up to maxWidth.
Rectangle {
    id: frame

    property real maxWidth: 760
    property real bottomPadding: 0
    property color background: "transparent"
    default property alias content: column.data

    color: background.a > 0 ? background : TolvaneTheme.bg

    Item {
        id: column
        width: Math.min(frame.width, frame.maxWidth)
        height: frame.height - frame.bottomPadding
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
