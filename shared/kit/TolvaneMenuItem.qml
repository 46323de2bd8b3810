import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

T.MenuItem {
    id: control

    readonly property var d: TolvaneTheme.data

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 44
    leftPadding: 14
    rightPadding: 14

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        color: control.enabled ? control.d.popupMenuText.color : control.d.disabledColor
        font.pixelSize: control.d.popupMenuText.pixelSize
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 10
        color: control.down ? control.d.highlightColor
             : control.highlighted || control.hovered ? control.d.hoverColor : "transparent"
    }
}
