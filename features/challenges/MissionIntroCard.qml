import QtQuick
import Vesk.Ui
import Vesk.Challenges

GlassPanel {
    id: card

    property int activeCount: 0

    objectName: "challenge-intro"
    radius: 24
    inset: 18

    Row {
        width: parent.width
        spacing: 14

        Rectangle {
            width: 48
            height: 48
            radius: 16
            color: Qt.alpha(ChallengeStyle.accent, 0.12)
            TolvaneIcon {
                anchors.centerIn: parent
                name: "flag"
                size: 26
                color: ChallengeStyle.accent
            }
        }
        Column {
            width: parent.width - 62
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            TolvaneText {
                width: parent.width
                text: "Миссии для весков"
                textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 17, 700, 1.3)
            }
            TolvaneText {
                objectName: "challenge-intro-count"
                width: parent.width
                text: ChallengeStyle.introCountText(card.activeCount)
                textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 14, 400, 1.35)
            }
        }
    }
}
