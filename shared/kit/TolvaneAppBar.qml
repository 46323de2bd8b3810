import QtQuick
import Vesk.Ui

// A page's title bar: transparent, the title in the app-bar style, an
// optional back button.
Item {
    id: bar

    property string title
    property bool showBack: false
    signal backClicked()

    implicitHeight: 56
    implicitWidth: 320

    TolvaneIconButton {
        id: back
        visible: bar.showBack
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        iconName: "arrow_back_rounded"
        text: "Назад"
        onClicked: bar.backClicked()
    }

    TolvaneText {
        anchors.left: bar.showBack ? back.right : parent.left
        anchors.leftMargin: bar.showBack ? 4 : 16
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        textStyle: TolvaneTheme.data.appBarTitle
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
