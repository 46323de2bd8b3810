import QtQuick
import Vesk.Ui
import Vesk.Challenges

// A fully rounded label on its tone at 10 %: "done" or the accent.
Rectangle {
    id: pill

    property string label
    property string tone: "accent"
    readonly property color toneColor: ChallengeStyle.toneColor(tone)

    implicitWidth: text.implicitWidth + 20
    implicitHeight: text.implicitHeight + 8
    radius: height / 2
    color: Qt.alpha(toneColor, 0.10)

    TolvaneText {
        id: text
        anchors.centerIn: parent
        text: pill.label
        wrapMode: Text.NoWrap
        textStyle: TolvaneTheme.textScale.style(pill.toneColor, 12, 700, 1.2)
    }
}
