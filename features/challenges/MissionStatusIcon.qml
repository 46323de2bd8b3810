import QtQuick
import Vesk.Ui
import Vesk.Challenges

// The status class as a tinted rounded square with its icon.
Rectangle {
    id: icon

    property string statusClass: "open"
    property bool large: false
    readonly property color tone: ChallengeStyle.classColor(statusClass)
    readonly property string iconName: ChallengeStyle.classIcon(statusClass)

    width: large ? 58 : 42
    height: width
    radius: large ? 18 : 14
    color: Qt.alpha(tone, 0.12)

    TolvaneIcon {
        objectName: "challenge-status-icon-" + icon.iconName
        anchors.centerIn: parent
        name: icon.iconName
        size: icon.large ? 30 : 23
        color: icon.tone
    }
}
