import QtQuick
import Vesk.Ui

// A screen whose area is not built yet: its title on the page colour, with
// a back button. objectName is the screen's name.
Rectangle {
    id: page

    property string screenName
    property string title
    property var arguments: ({})
    property var route

    objectName: screenName
    color: TolvaneTheme.bg

    TolvaneAppBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        title: page.title
        showBack: page.route !== undefined && page.route !== null
        onBackClicked: page.route.close(undefined)
    }

    TolvaneText {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 24
        text: page.title
        textFormat: Text.PlainText
        textStyle: TolvaneTheme.data.titleLarge
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
