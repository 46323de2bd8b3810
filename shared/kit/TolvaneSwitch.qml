import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

T.Switch {
    id: control

    readonly property var d: TolvaneTheme.data

    implicitWidth: indicator.width + leftPadding + rightPadding + (text ? spacing + implicitContentWidth : 0)
    implicitHeight: Math.max(32, implicitContentHeight)
    spacing: 12

    indicator: Rectangle {
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        width: 52
        height: 32
        radius: 16
        color: control.checked ? control.d.switchTrackSelected : control.d.switchTrackUnselected

        Rectangle {
            width: control.checked ? 24 : 16
            height: width
            radius: width / 2
            anchors.verticalCenter: parent.verticalCenter
            x: control.checked ? parent.width - width - 4 : 8
            color: control.checked ? control.d.switchThumbSelected : control.d.switchThumbUnselected
            Behavior on x {
                enabled: TolvaneTheme.animationsEnabled
                NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
            }
        }
    }

    contentItem: TolvaneText {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textStyle: control.d.bodyMedium
        verticalAlignment: Text.AlignVCenter
    }
}
