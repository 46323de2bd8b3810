import QtQuick
import Vesk.Ui
import Vesk.Challenges

// The administrator's notice for a manual completion, else the four steps.
GlassPanel {
    id: checklist

    property var checklist: ({})
    readonly property bool manual: checklist.checklist.manual === true

    objectName: manual ? "challenge-manual-completion" : "challenge-checklist"
    radius: 24
    inset: 18

    Column {
        width: parent.width
        spacing: 12

        Row {
            visible: checklist.manual
            width: parent.width
            spacing: 12
            TolvaneIcon {
                name: "task_alt"
                size: 28
                color: ChallengeStyle.done
            }
            Column {
                width: parent.width - 40
                spacing: 4
                TolvaneText {
                    width: parent.width
                    text: "Задание выполнено"
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 16, 700, 1.3)
                }
                TolvaneText {
                    width: parent.width
                    text: checklist.checklist.notice || ""
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 14, 400, 1.4)
                }
            }
        }
        TolvaneText {
            visible: !checklist.manual
            width: parent.width
            text: "Как выполнить"
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 17, 700, 1.3)
        }
        Column {
            visible: !checklist.manual
            width: parent.width
            Repeater {
                model: checklist.manual ? [] : (checklist.checklist.steps || [])
                delegate: MissionStep {
                    required property var modelData
                    width: parent.width
                    number: modelData.number
                    text: modelData.text
                    done: modelData.done
                    last: modelData.last
                }
            }
        }
    }
}
