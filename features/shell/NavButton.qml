import QtQuick
import QtQuick.Templates as T
import Vesk.Ui
import Vesk.Shell

// One section's button in the floating navigation, with the chat badge.
T.AbstractButton {
    id: button

    required property int index
    required property string label
    required property string iconName
    required property TolvaneShellState shell
    property int badge: 0
    readonly property bool selected: shell.selectedIndex === index
    readonly property bool compact: shell.compactNavigation
    readonly property var metrics: TolvaneTheme.metrics

    objectName: ShellKeys.navButton(index)
    implicitHeight: compact ? 44 : metrics.scale(52, 58, 48)
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.PageTab
    Accessible.name: shell.navButtonLabels[index]
    Accessible.checkable: true
    Accessible.checked: selected

    Behavior on implicitHeight {
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }

    background: Rectangle {
        radius: 20
        color: button.down ? Qt.alpha(TolvaneTheme.ink, 0.10)
             : button.hovered ? Qt.alpha(TolvaneTheme.ink, 0.05) : "transparent"
    }

    contentItem: Item {
        TolvaneIcon {
            anchors.centerIn: parent
            name: button.iconName
            size: button.compact ? 24 : button.metrics.scale(27, 30, 25)
            color: button.selected ? button.shell.navIconSelectedColor : button.shell.navIconUnselectedColor
            Behavior on size {
                NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
            }
        }
    }

    Rectangle {
        objectName: ShellKeys.navButton(button.index) + "-badge"
        visible: button.badge > 0
        readonly property string label: button.badge > 0 ? button.shell.chatBadgeText : ""
        anchors.top: parent.top
        anchors.topMargin: 3
        anchors.right: parent.right
        anchors.rightMargin: 3
        height: 19
        width: Math.max(19, badgeText.implicitWidth + 8)
        radius: height / 2
        color: "#FF2D55"
        border.width: 2
        border.color: button.shell.badgeBorderColor

        Text {
            id: badgeText
            objectName: ShellKeys.navButton(button.index) + "-badge-text"
            anchors.centerIn: parent
            text: parent.label
            textFormat: Text.PlainText
            color: "white"
            // 12.5 in the design; Qt sizes fonts in whole pixels.
            font.pixelSize: 13
            font.weight: Font.Bold
            lineHeight: 1.0
        }
    }

    onClicked: shell.selectTab(index)
}
