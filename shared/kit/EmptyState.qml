import QtQuick
import Vesk.Ui

// What a page shows when it has nothing to show: the icon, a title, a
// message and, when both a label and an action are given, the main action
// (and a secondary text button).
Item {
    id: empty

    property string icon
    property string title
    property string message
    property string actionLabel
    property string actionIcon: "arrow_forward_rounded"
    property var action: null
    property string secondaryLabel
    property var secondaryAction: null
    readonly property bool hasAction: actionLabel !== "" && typeof action === "function"
    readonly property bool hasSecondary: secondaryLabel !== "" && typeof secondaryAction === "function"
    readonly property real contentWidth: Math.max(0, width - 56)

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 56

    Column {
        id: column
        anchors.centerIn: parent
        width: empty.contentWidth

        TolvaneIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: empty.icon
            size: 54
            color: Qt.alpha(TolvaneTheme.muted, 0.72)
        }
        Item { width: 1; height: 14 }
        TolvaneText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: empty.title
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, TolvaneTheme.data.titleMedium.fontSize, 600,
                                                    TolvaneTheme.data.titleMedium.lineHeight)
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item { width: 1; height: 6 }
        TolvaneText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: empty.message
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 14, 400, 1.3)
        }
        Item { width: 1; height: 18; visible: empty.hasAction }
        AccentButton {
            objectName: empty.objectName ? empty.objectName + "-action" : ""
            visible: empty.hasAction
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 280, parent.width)
            label: empty.actionLabel
            icon: empty.actionIcon
            action: empty.hasAction ? empty.action : null
        }
        Item { width: 1; height: 8; visible: empty.hasSecondary }
        TolvaneButton {
            objectName: empty.objectName ? empty.objectName + "-secondary" : ""
            visible: empty.hasSecondary
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "text"
            text: empty.secondaryLabel
            onClicked: if (empty.hasSecondary) empty.secondaryAction()
        }
    }
}
