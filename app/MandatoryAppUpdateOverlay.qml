import QtQuick
import Vesk.Ui
import Vesk.App

// Covers the whole application while a mandatory update is set: the
// application below takes no input, and back does not get past it.
Item {
    id: overlay

    required property TolvaneAppUpdates updates
    default property alias content: child.data
    readonly property bool shown: updates.mandatoryVisible
    readonly property var d: TolvaneTheme.data

    Item {
        id: child
        anchors.fill: parent
        enabled: !overlay.shown
        Accessible.ignored: overlay.shown
    }

    Rectangle {
        objectName: UpdateKeys.key("mandatory-barrier")
        anchors.fill: parent
        visible: overlay.shown
        color: Qt.rgba(15 / 255, 23 / 255, 42 / 255, 184 / 255)

        // A tap on the barrier dismisses nothing and reaches nothing below.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: function(wheel) { wheel.accepted = true }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 16
        visible: overlay.shown
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, dialog.height)
        boundsBehavior: Flickable.StopAtBounds
        focus: overlay.shown
        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back)
                event.accepted = true
        }

        TolvaneCard {
            id: dialog
            objectName: UpdateKeys.key("mandatory-overlay")
            width: Math.min(430, scroller.width)
            height: column.implicitHeight + 48
            x: (scroller.width - width) / 2
            y: Math.max(0, (scroller.height - height) / 2)
            Accessible.role: Accessible.Dialog
            Accessible.name: "Требуется обновление VESK"

            Column {
                id: column
                x: 24
                y: 24
                width: dialog.width - 48
                spacing: 14

                Rectangle {
                    width: 56
                    height: 56
                    radius: 28
                    color: TolvaneTheme.accent
                    TolvaneIcon {
                        anchors.centerIn: parent
                        name: "refresh"
                        color: "white"
                    }
                }
                TolvaneText {
                    width: parent.width
                    text: "Требуется обновление"
                    textStyle: overlay.d.titleLarge
                    color: TolvaneTheme.ink
                    font.weight: Font.Bold
                }
                TolvaneText {
                    objectName: UpdateKeys.key("mandatory-message")
                    width: parent.width
                    text: overlay.updates.mandatoryMessage
                    color: TolvaneTheme.muted
                }
                TolvaneText {
                    objectName: UpdateKeys.key("mandatory-versions")
                    width: parent.width
                    visible: text.length > 0
                    text: overlay.updates.mandatoryVersionLine
                    textStyle: overlay.d.bodySmall
                    color: TolvaneTheme.muted
                    font.weight: Font.Bold
                }
                TolvaneText {
                    objectName: UpdateKeys.key("mandatory-status")
                    width: parent.width
                    visible: text.length > 0
                    text: overlay.updates.statusText
                    color: TolvaneTheme.ink
                    font.weight: Font.Bold
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                UpdateProgressBar {
                    objectName: UpdateKeys.key("mandatory-progress")
                    width: parent.width
                    visible: overlay.updates.progressActive
                    indeterminate: overlay.updates.progressIndeterminate
                    fraction: overlay.updates.progressFraction
                }
                TolvaneButton {
                    id: action
                    objectName: UpdateKeys.key("mandatory-button")
                    width: parent.width
                    enabled: overlay.updates.overlayButtonEnabled
                    text: overlay.updates.overlayButtonText
                    onClicked: overlay.updates.openMandatoryUpdateStore()

                    TolvaneProgressRing {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 16
                        width: 18
                        height: 18
                        visible: !action.enabled
                    }
                }
            }
        }
    }
}
