import QtQuick
import Vesk.Ui

// One person as a large row card; inert without an action.
Item {
    id: tile

    property string userId
    property string displayName
    property string username
    property string avatarUrl
    property string title
    property string subtitle
    property var onTap: null

    implicitHeight: card.implicitHeight + 9

    TolvanePressable {
        id: card
        objectName: "user-selection-tile-card"
        width: parent.width
        implicitHeight: row.implicitHeight + 26
        action: tile.onTap
        accessibleName: tile.title

        Rectangle {
            anchors.fill: parent
            radius: 24
            color: TolvaneTheme.surface
        }
        TolvaneInk {
            anchors.fill: parent
            radius: 24
            pressed: card.pressed
            hovered: card.hovered && card.actionable
        }
        Row {
            id: row
            x: 14
            y: 13
            width: parent.width - 28
            spacing: 14

            UserAvatar {
                id: avatar
                anchors.verticalCenter: parent.verticalCenter
                userId: tile.userId
                displayName: tile.displayName
                username: tile.username
                avatarUrl: tile.avatarUrl
                size: 56
                accentRing: true
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - avatar.width - add.width - 8 - 3 * row.spacing
                spacing: 4
                TolvaneText {
                    width: parent.width
                    text: tile.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 18, 700, 1.2)
                }
                TolvaneText {
                    width: parent.width
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 14, 400, 1.2)
                }
            }
            Item {
                width: 8
                height: 1
            }
            TolvaneIcon {
                id: add
                anchors.verticalCenter: parent.verticalCenter
                name: "add_rounded"
                color: TolvaneTheme.accent
            }
        }
    }
}
