import QtQuick
import Vesk.Ui
import Vesk.Shell

// The application's root until the root widget takes its place: the theme
// follows the window, and the main navigator holds the shell, whose
// sections are plain pages with their titles until their screens exist.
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
