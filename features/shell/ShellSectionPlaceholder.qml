import QtQuick
import Vesk.Ui

// A section whose screen is not built yet: a plain page with its title.
// The feed and the catalog scroll, as their screens will.
Flickable {
    id: page

    property string title
    property bool scrollable: false
    property color titleColor: TolvaneTheme.data.titleLarge.color

    contentWidth: width
    contentHeight: scrollable ? height * 3 : height
    interactive: scrollable
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    TolvaneText {
        x: 24
        y: 28
        width: page.width - 48
        text: page.title
        textStyle: TolvaneTheme.data.titleLarge
        color: page.titleColor
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
