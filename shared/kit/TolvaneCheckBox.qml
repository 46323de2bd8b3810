import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

T.CheckBox {
    id: control

    readonly property var d: TolvaneTheme.data

    implicitWidth: indicator.width + leftPadding + rightPadding + (text ? spacing + implicitContentWidth : 0)
    implicitHeight: Math.max(24, implicitContentHeight)
    spacing: 12

    indicator: Rectangle {
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        radius: 3
        color: control.checked ? control.d.checkboxFill : "transparent"
        border.width: control.checked ? 0 : control.d.checkboxBorderWidth
        border.color: control.d.checkboxBorder

        TolvaneIcon {
            anchors.centerIn: parent
            visible: control.checked
            name: "check"
            size: 16
            color: control.d.checkboxCheck
        }
    }

    contentItem: TolvaneText {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textStyle: control.d.bodyMedium
        verticalAlignment: Text.AlignVCenter
    }
}
