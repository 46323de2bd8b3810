import QtQuick
import Vesk.Ui
import Vesk.Shell

// The shell in the main navigator, as the root shows it to a signed-in
// account (the root itself needs a session to get there): the theme
// follows the window; the sections are plain pages with their titles
// until their screens exist.
Rectangle {
    id: root

    objectName: "app-root"
    anchors.fill: parent
    color: TolvaneTheme.bg

    Binding {
        target: TolvaneTheme
        property: "windowWidth"
        value: root.width
    }

    TolvaneNavigator {
        id: mainNavigator
        objectName: "main-navigator"
        initialUrl: "qrc:/Vesk/Shell/TolvaneShell.qml"
    }

    AppInteractionRegion {
        anchors.fill: parent

        TolvaneNavigatorView {
            anchors.fill: parent
            navigator: mainNavigator
        }
    }
}
