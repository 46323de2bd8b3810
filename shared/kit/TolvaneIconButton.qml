import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// A round, transparent button holding one kit icon.
T.Button {
    id: control

    property string iconName
    readonly property var d: TolvaneTheme.data

    implicitWidth: d.iconButtonMinSize
    implicitHeight: d.iconButtonMinSize
    padding: 0
    Accessible.name: TolvaneKit.buttonLabel(text, iconName)

    contentItem: TolvaneIcon {
        name: control.iconName
        color: control.enabled ? control.d.iconButtonForeground : control.d.iconButtonDisabledForeground
    }

    background: Rectangle {
        radius: width / 2
        color: control.down ? control.d.highlightColor : control.hovered ? control.d.hoverColor : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: TolvaneTheme.accent
    }
}
