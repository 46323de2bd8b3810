import QtQuick
import Vesk.Ui
import Vesk.Challenges

// `card`: the submission-card model of the state.
GlassPanel {
    id: status

    property var card: ({})

    objectName: card.key || ""
    radius: 24
    inset: 18

    Column {
        width: parent.width
        spacing: 8
        Row {
            width: parent.width
            spacing: 12
            MissionStatusIcon {
                statusClass: status.card.statusClass || "open"
            }
            Column {
                width: parent.width - 54
                anchors.verticalCenter: parent.verticalCenter
                TolvaneText {
                    width: parent.width
                    text: "Статус материала"
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 15, 700, 1.3)
                }
                TolvaneText {
                    width: parent.width
                    text: status.card.statusLabel || ""
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 14, 400, 1.35)
                }
            }
        }
        TolvaneText {
            visible: text !== ""
            width: parent.width
            text: status.card.veskLine || ""
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 14, 500, 1.35)
        }
        TolvaneText {
            objectName: "challenge-review-reason"
            visible: text !== ""
            width: parent.width
            text: status.card.reviewReason || ""
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 14, 400, 1.4)
        }
    }
}
