import QtQuick
import Vesk.Ui
import Vesk.Support

// One ticket: its status badge, subject and status text, and a chevron with
// the unread count when there is one. `card` is a map from the view state.
GlassPanel {
    id: cardPanel

    property var card: ({})
    property var action: null
    readonly property color statusColor: card.statusColor ? card.statusColor : TolvaneTheme.muted

    objectName: "support-ticket-card-" + (card.id || "")
    radius: 24
    implicitHeight: row.implicitHeight + 28

    TolvanePressable {
        anchors.fill: parent
        enabled: cardPanel.action !== null
        accessibleName: cardPanel.card.subject || ""
        action: cardPanel.action
    }

    Row {
        id: row
        x: 16
        y: 14
        width: parent.width - 32
        spacing: 12

        Rectangle {
            width: 44
            height: 44
            radius: 22
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.alpha(cardPanel.statusColor, 0.14)
            TolvaneIcon {
                anchors.centerIn: parent
                name: "support_agent_rounded"
                color: cardPanel.statusColor
            }
        }
        Column {
            width: row.width - 44 - trailing.width - 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                objectName: cardPanel.objectName + "-subject"
                width: parent.width
                text: cardPanel.card.subject || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: TolvaneTheme.ink
                font.pixelSize: 15
                font.weight: 700
            }
            Text {
                objectName: cardPanel.objectName + "-status"
                width: parent.width
                text: cardPanel.card.statusText || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: cardPanel.statusColor
                font.pixelSize: 13
                font.weight: 700
            }
        }
        Row {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Rectangle {
                objectName: cardPanel.objectName + "-badge"
                visible: cardPanel.card.badgeShown === true
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(22, badgeText.implicitWidth + 12)
                height: 22
                radius: 11
                color: TolvaneTheme.accent
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: String(cardPanel.card.unread || 0)
                    textFormat: Text.PlainText
                    color: "#FFFFFF"
                    font.pixelSize: 12
                    font.weight: 700
                }
            }
            TolvaneIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right_rounded"
                color: TolvaneTheme.muted
            }
        }
    }
}
