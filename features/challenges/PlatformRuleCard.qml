import QtQuick
import Vesk.Ui
import Vesk.Challenges

// One platform with its threshold and format; the badge card when needed.
Rectangle {
    id: card

    property var platform: ({})
    property string badgeAssetUrl
    property var downloadAction: null

    objectName: "challenge-platform-" + (platform.id || "")
    implicitHeight: content.implicitHeight + 32
    radius: 20
    color: TolvaneTheme.surface
    border.color: TolvaneTheme.line

    Column {
        id: content
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Row {
            width: parent.width
            spacing: 12
            Rectangle {
                width: 44
                height: 44
                radius: 14
                color: Qt.alpha(ChallengeStyle.reward, 0.12)
                TolvaneIcon {
                    anchors.centerIn: parent
                    name: card.platform.video ? "play_circle" : "article"
                    size: 24
                    color: ChallengeStyle.reward
                }
            }
            Column {
                width: parent.width - 56
                spacing: 2
                TolvaneText {
                    width: parent.width
                    text: card.platform.label || ""
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 16, 700, 1.3)
                }
                TolvaneText {
                    width: parent.width
                    text: card.platform.thresholdLabel || ""
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 14, 600, 1.3)
                }
                TolvaneText {
                    width: parent.width
                    text: card.platform.formatLabel || ""
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 12, 400, 1.35)
                }
            }
        }
        BadgeAssetCard {
            visible: card.platform.badgeRequired === true
            width: parent.width
            compact: true
            url: card.badgeAssetUrl
            downloadAction: card.downloadAction
        }
    }
}
