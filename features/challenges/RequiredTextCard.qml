import QtQuick
import Vesk.Ui
import Vesk.Challenges

// The approved text with its copy button.
GlassPanel {
    id: card

    property string text
    property var copyAction: null

    objectName: "challenge-required-text-card"
    radius: 24
    inset: 18

    Column {
        width: parent.width
        spacing: 10

        Item {
            width: parent.width
            height: Math.max(copy.implicitHeight, heading.implicitHeight)
            TolvaneIcon {
                id: quote
                anchors.verticalCenter: parent.verticalCenter
                name: "format_quote"
                size: 24
                color: ChallengeStyle.reward
            }
            TolvaneText {
                id: heading
                x: quote.width + 8
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - copy.width - 8
                text: "Утверждённый текст"
                textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 16, 700, 1.3)
            }
            TolvaneButton {
                id: copy
                objectName: "challenge-copy-required-text"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                variant: "text"
                iconName: "content_copy"
                text: "Копировать"
                enabled: typeof card.copyAction === "function"
                onClicked: card.copyAction()
            }
        }
        TextEdit {
            objectName: "challenge-required-text"
            width: parent.width
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            text: card.text
            color: TolvaneTheme.ink
            font.pixelSize: 15
            font.weight: 600
        }
        TolvaneText {
            width: parent.width
            text: "Текст обязателен на каждой площадке и проверяется дословно."
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 12, 400, 1.35)
        }
    }
}
