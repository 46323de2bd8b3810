import QtQuick
import Vesk.Ui

// A navigator showing the home page, for the gallery to open over.
Item {
    property alias navigator: nav
    TolvaneNavigator {
        id: nav
        initialUrl: "qrc:/gallery_pages/HomePage.qml"
    }
    TolvaneNavigatorView { anchors.fill: parent; navigator: nav }
}
