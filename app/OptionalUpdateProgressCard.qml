import QtQuick
import Vesk.Ui
import Vesk.App

// The floating card of a running, ready or failed update. The root lays it
// 14 px from the left, right and bottom edges; it keeps at most 520 px.
Item {
    id: card

    required property TolvaneAppUpdates updates
    readonly property var d: TolvaneTheme.data
    readonly property var u: updates

    visible: u.progressCardVisible
    implicitHeight: body.height

    Rectangle {
        id: body
        objectName: UpdateKeys.key("card")
        width: Math.min(520, card.width)
        height: column.implicitHeight + 32
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        radius: card.d.cardRadius
        color: card.d.cardColor
        border.width: 1
        border.color: TolvaneTheme.line

        // The elevation: a soft shadow under the card.
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 3
            anchors.bottomMargin: -3
            radius: parent.radius
            color: TolvaneTheme.palette.shadow
        }

        Column {
            id: column
            x: 16
            y: 16
            width: body.width - 32
            spacing: 10

            Item {
                width: parent.width
                height: Math.max(title.implicitHeight, closeButton.visible ? closeButton.height : 0)

                TolvaneIcon {
                    id: stateIcon
                    anchors.verticalCenter: parent.verticalCenter
                    name: card.u.progressReady ? "check" : "refresh"
                    color: TolvaneTheme.accent
                }
                TolvaneText {
                    id: title
                    anchors.left: stateIcon.right
                    anchors.leftMargin: 10
                    anchors.right: closeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Обновление VESK"
                    textStyle: card.d.titleMedium
                }
                TolvaneIconButton {
                    id: closeButton
                    objectName: UpdateKeys.key("card-close")
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: card.u.cardCanHide
                    width: visible ? implicitWidth : 0
                    iconName: "close"
                    text: "Скрыть"
                    onClicked: card.u.hideProgressCard()

                    TolvaneToolTip {
                        visible: closeButton.hovered
                        text: "Скрыть"
                    }
                }
            }
            UpdateProgressBar {
                objectName: UpdateKeys.key("card-progress")
                width: parent.width
                visible: card.u.progressActive
                indeterminate: card.u.progressIndeterminate
                fraction: card.u.progressFraction
            }
            TolvaneText {
                objectName: UpdateKeys.key("card-status")
                width: parent.width
                visible: text.length > 0
                text: card.u.cardStatusText
                color: TolvaneTheme.muted
            }
            TolvaneButton {
                objectName: UpdateKeys.key("card-button")
                visible: card.u.progressReady || card.u.progressFailed
                enabled: card.u.cardButtonEnabled
                text: card.u.cardButtonText
                onClicked: card.u.progressReady ? card.u.installFromCard() : card.u.retryFromCard()
            }
        }
    }
}
