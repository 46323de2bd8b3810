import QtQuick
import Vesk.Ui
import Vesk.Challenges

// The challenge's head: large status icon, kicker, title, description.
Column {
    id: hero

    property var hero: ({})

    objectName: "challenge-hero"
    spacing: 12

    Row {
        width: parent.width
        spacing: 14
        MissionStatusIcon {
            large: true
            statusClass: hero.hero.statusClass || "open"
        }
        Column {
            width: parent.width - 72
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            TolvaneText {
                text: "МИССИЯ VESK"
                textStyle: TolvaneTheme.textScale.style(ChallengeStyle.accent, 12, 700, 1.2)
            }
            TolvaneText {
                width: parent.width
                text: hero.hero.title || ""
                textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 22, 700, 1.25)
            }
        }
    }
    TolvaneText {
        width: parent.width
        text: hero.hero.description || ""
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 15, 400, 1.45)
    }
}
