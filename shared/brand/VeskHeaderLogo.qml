import QtQuick
import Vesk.Ui

// The header logo: the mark and the lettering side by side, bottom-aligned,
// the lettering in the palette's ink on a dark background.
Item {
    id: logo

    property real logoHeight: 82
    readonly property var layout: BrandMarks.headerLayout(logoHeight)
    readonly property bool darkBackground: TolvaneTheme.palette.isDark

    implicitWidth: layout.width
    implicitHeight: logoHeight
    Accessible.role: Accessible.Graphic
    Accessible.name: BrandMarks.accessibleName

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        spacing: 0

        BrandMarkItem {
            objectName: "header-logo-mark"
            anchors.bottom: parent.bottom
            width: logo.layout.markWidth
            height: logo.layout.markHeight
            source: BrandMarks.headerMark()
            Accessible.ignored: true
        }
        Item {
            width: logo.layout.gap
            height: 1
        }
        BrandMarkItem {
            objectName: "header-logo-lettering"
            anchors.bottom: parent.bottom
            width: logo.layout.letteringWidth
            height: logo.layout.letteringHeight
            source: BrandMarks.headerLettering()
            tint: logo.darkBackground ? TolvaneTheme.ink : "transparent"
            Accessible.ignored: true
        }
    }
}
