import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// A media viewer's round overlay button: white icon on a translucent black
// disc with a thin light rim. The sound icons go without disc and carry a
// dark shadow instead, so they read on any picture; a busy button shows a
// small ring in place of its icon. No action: disabled.
T.Button {
    id: control

    property string iconName
    property string label
    property var pressAction: null
    property bool busy: false
    readonly property bool bare: iconName.indexOf("volume_up") === 0 || iconName.indexOf("volume_off") === 0

    implicitWidth: 48
    implicitHeight: 48
    padding: 0
    enabled: pressAction !== null && pressAction !== undefined
    focusPolicy: Qt.TabFocus
    Accessible.name: label
    onClicked: if (pressAction) pressAction()

    TolvaneHoverToolTip {
        objectName: control.objectName ? control.objectName + "-tooltip" : ""
        hovered: control.hovered
        text: control.label
    }

    contentItem: Item {
        TolvaneIcon {
            anchors.centerIn: parent
            visible: !control.busy
            name: control.iconName
            size: 25
            color: control.enabled ? "white" : Qt.rgba(1, 1, 1, 0.54)
        }
        // The shadow that lets a bare sound icon read on light pictures.
        TolvaneIcon {
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 1
            anchors.verticalCenterOffset: 1
            z: -1
            visible: control.bare && !control.busy
            name: control.iconName
            size: 25
            color: Qt.rgba(0, 0, 0, 0.6)
        }
        TolvaneProgressRing {
            anchors.centerIn: parent
            visible: control.busy
            width: 21
            height: 21
            strokeWidth: 2
            color: "white"
        }
    }

    background: Rectangle {
        radius: width / 2
        visible: !control.bare
        color: control.down ? Qt.rgba(0, 0, 0, 0.62) : Qt.rgba(0, 0, 0, 0.42)
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? "white" : Qt.rgba(1, 1, 1, 0.22)
    }
}
