import QtQuick
import Vesk.Ui
import Vesk.Challenges

Rectangle {
    id: card

    property bool received: false

    objectName: "challenge-reward"
    implicitHeight: Math.max(mark.height, texts.implicitHeight) + 36
    radius: 24
    color: Qt.alpha(ChallengeStyle.reward, 0.10)

    TolvaneIcon {
        id: mark
        objectName: card.received ? "challenge-reward-received" : "challenge-reward-open"
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        name: "verified"
        size: 40
        color: card.received ? ChallengeStyle.done : ChallengeStyle.reward
    }
    Column {
        id: texts
        x: mark.x + mark.width + 14
        anchors.verticalCenter: parent.verticalCenter
        width: card.width - x - 18
        spacing: 4
        TolvaneText {
            width: parent.width
            text: card.received ? "Награда получена" : "Награда"
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 16, 700, 1.3)
        }
        TolvaneText {
            width: parent.width
            text: "Галочка для выбранного веска VESK"
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 14, 400, 1.35)
        }
    }
}
