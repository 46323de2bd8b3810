import QtQuick
import Vesk.Ui
import Vesk.Shell

// The pill-shaped navigation floating at the bottom of the shell.
Rectangle {
    id: nav

    required property TolvaneShellState shell

    objectName: ShellKeys.floatingNavigation
    radius: height / 2
    color: shell.navBarColor
    border.width: 1
    border.color: shell.navBorderColor
    clip: true
    Accessible.role: Accessible.PageTabList

    Row {
        id: buttons
        anchors.fill: parent
        anchors.leftMargin: nav.shell.navPaddingHorizontal
        anchors.rightMargin: nav.shell.navPaddingHorizontal
        anchors.topMargin: nav.shell.navPaddingVertical
        anchors.bottomMargin: nav.shell.navPaddingVertical

        Repeater {
            model: nav.shell.sections
            delegate: NavButton {
                required property var modelData
                label: modelData.label
                iconName: modelData.icon
                shell: nav.shell
                badge: index === 2 ? nav.shell.chatBadge : 0
                width: buttons.width / 5
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
