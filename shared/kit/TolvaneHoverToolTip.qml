import QtQuick
import Vesk.Ui

// A tooltip made only while its control is hovered, so the many buttons of
// a page hold no popup of their own. Fills the control it belongs to.
Loader {
    id: tip

    property bool hovered: false
    property string text

    anchors.fill: parent
    active: hovered && text !== ""

    sourceComponent: TolvaneToolTip {
        objectName: tip.objectName ? tip.objectName + "-popup" : ""
        text: tip.text
        visible: true
    }
}
