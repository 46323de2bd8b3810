import QtQuick
import Vesk.Ui
import Vesk.Challenges

// One challenge of the list; `card` is the mission-card model of the state.
GlassPanel {
    id: mission

    property var card: ({})
    property var tapAction: null

    objectName: card.key || ""
    radius: 24
    inset: 18

    Column {
        width: parent.width
        spacing: 10

        Row {
            width: parent.width
            spacing: 12
            MissionStatusIcon {
                statusClass: mission.card.statusClass || "open"
            }
            TolvaneText {
                width: parent.width - 42 - 24 - 24
                anchors.verticalCenter: parent.verticalCenter
                text: mission.card.title || ""
                textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 17, 700, 1.3)
            }
            TolvaneIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right"
                size: 24
                color: TolvaneTheme.muted
            }
        }
        TolvaneText {
            width: parent.width
            text: mission.card.description || ""
            maximumLineCount: 3
            elide: Text.ElideRight
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 14, 400, 1.4)
        }
        Row {
            width: parent.width
            spacing: 8
            TolvaneIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "verified"
                size: 20
                color: ChallengeStyle.reward
            }
            TolvaneText {
                width: parent.width - 28 - pill.width - 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Награда: галочка для веска"
                textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 14, 600, 1.3)
            }
            StatusPill {
                id: pill
                objectName: mission.card.pill === "completion" ? "challenge-pill-completion"
                          : (mission.card.pill === "submission" ? "challenge-pill-submission" : "")
                anchors.verticalCenter: parent.verticalCenter
                visible: (mission.card.pill || "") !== ""
                width: visible ? implicitWidth : 0
                label: mission.card.pillLabel || ""
                tone: mission.card.pillTone || "accent"
            }
        }
    }

    TolvanePressable {
        anchors.fill: parent
        accessibleName: mission.card.title || ""
        action: mission.tapAction
    }
}
