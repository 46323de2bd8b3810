import QtQuick
import Vesk.Ui

// The logo in its variant for the page background: one image named "Vesk".
Item {
    id: logo

    readonly property bool darkBackground: TolvaneTheme.palette.isDark

    implicitWidth: 240
    implicitHeight: 264
    Accessible.role: Accessible.Graphic
    Accessible.name: BrandMarks.accessibleName

    BrandMarkItem {
        objectName: "brand-logo-image"
        anchors.fill: parent
        source: BrandMarks.logo(logo.darkBackground)
        Accessible.ignored: true
    }
}
