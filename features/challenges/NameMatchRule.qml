import QtQuick
import Vesk.Ui
import Vesk.Challenges

Rectangle {
    objectName: "challenge-name-match-rule"
    implicitHeight: rule.implicitHeight + 32
    radius: 20
    color: Qt.alpha(ChallengeStyle.attention, 0.08)
    border.color: Qt.alpha(ChallengeStyle.attention, 0.35)

    TolvaneIcon {
        id: icon
        x: 16
        y: 16
        name: "rule"
        size: 24
        color: ChallengeStyle.attention
    }
    TolvaneText {
        id: rule
        x: icon.x + icon.width + 12
        y: 16
        width: parent.width - x - 16
        text: "Обязательное условие: название выбранного веска VESK должно совпадать с названием аккаунта, канала или сообщества на площадке материала."
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 14, 600, 1.4)
    }
}
