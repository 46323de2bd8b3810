import QtQuick
import Vesk.Ui

// A page for navigator tests: closes itself with "closed:" and its label.
Rectangle {
    property string label
    property var route

    objectName: "test-page-" + label
    implicitHeight: 160
    color: TolvaneTheme.bg

    TolvaneButton {
        objectName: "test-page-close-" + parent.label
        anchors.centerIn: parent
        text: "Закрыть"
        onClicked: parent.route.close("closed:" + parent.label)
    }
}
