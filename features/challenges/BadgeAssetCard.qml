import QtQuick
import Vesk.Ui
import Vesk.Challenges

// The badge download, or the notice that the badge is still being made.
Rectangle {
    id: card

    property string url
    property var downloadAction: null
    property bool compact: false
    readonly property bool ready: url !== ""
    readonly property real pad: compact ? 10 : 16

    objectName: ready ? "challenge-badge-download" : "challenge-badge-preparing"
    implicitHeight: (ready ? download.implicitHeight : notice.implicitHeight) + 2 * pad
    radius: compact ? 14 : 20
    color: Qt.alpha(ready ? ChallengeStyle.reward : ChallengeStyle.attention, 0.10)

    TolvaneButton {
        id: download
        objectName: "challenge-badge-download-button"
        visible: card.ready
        x: card.pad
        anchors.verticalCenter: parent.verticalCenter
        variant: "text"
        iconName: "download"
        text: "Скачать"
        onClicked: if (typeof card.downloadAction === "function") card.downloadAction()
    }
    TolvaneIcon {
        id: hourglass
        visible: !card.ready
        x: card.pad
        anchors.verticalCenter: parent.verticalCenter
        name: "hourglass_top"
        size: card.compact ? 20 : 24
        color: ChallengeStyle.attention
    }
    TolvaneText {
        id: notice
        visible: !card.ready
        x: hourglass.x + hourglass.width + 10
        anchors.verticalCenter: parent.verticalCenter
        width: card.width - x - card.pad
        text: "Плашка VESK готовится. Отправка для этой площадки пока недоступна."
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, card.compact ? 12 : 14, 400, 1.35)
    }
}
