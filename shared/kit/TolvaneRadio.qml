import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

T.RadioButton {
    id: control

    readonly property var d: TolvaneTheme.data

    implicitWidth: indicator.width + leftPadding + rightPadding + (text ? spacing + implicitContentWidth : 0)
    implicitHeight: Math.max(24, implicitContentHeight)
    spacing: 12

    indicator: Rectangle {
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        radius: 10
        color: "transparent"
        border.width: 2
        border.color: control.checked ? control.d.radioSelected : control.d.radioUnselected

        Rectangle {
            anchors.centerIn: parent
            width: 10
            height: 10
            radius: 5
            visible: control.checked
            color: control.d.radioSelected
        }
    }

    contentItem: TolvaneText {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textStyle: control.d.bodyMedium
        verticalAlignment: Text.AlignVCenter
    }
}
