import QtQuick
import Vesk.Ui
import Vesk.Challenges

Item {
    id: step

    property int number: 1
    property string text
    property bool done: false
    property bool last: false

    objectName: "challenge-step-" + number + (done ? "-done" : "")
    implicitHeight: Math.max(badge.height, label.implicitHeight) + (last ? 0 : 12)

    Rectangle {
        id: badge
        width: 30
        height: 30
        radius: 15
        color: step.done ? ChallengeStyle.done : Qt.alpha(ChallengeStyle.accent, 0.12)
        TolvaneIcon {
            anchors.centerIn: parent
            visible: step.done
            name: "check"
            size: 18
            color: "#FFFFFF"
        }
        TolvaneText {
            anchors.centerIn: parent
            visible: !step.done
            wrapMode: Text.NoWrap
            text: String(step.number)
            textStyle: TolvaneTheme.textScale.style(ChallengeStyle.accent, 14, 700, 1.2)
        }
    }
    TolvaneText {
        id: label
        x: badge.width + 12
        y: Math.max(0, (badge.height - implicitHeight) / 2)
        width: step.width - x
        text: step.text
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 15, 500, 1.35)
    }
}
