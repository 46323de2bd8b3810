import QtQuick
import Vesk.Ui
import Vesk.App

// What takes the place of a part of the window that failed to build. It
// reads no app theme: its colours follow the platform's brightness.
Rectangle {
    id: surface

    readonly property bool platformDark: TolvaneTheme.platformDark

    objectName: RootKeys.errorSurface
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    color: platformDark ? "#FF0F1012" : "#FFF6F7F9"
    implicitWidth: 320
    implicitHeight: 160
    Accessible.role: Accessible.AlertMessage
    Accessible.name: "Не удалось показать этот раздел"

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        spacing: 10

        TolvaneIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "refresh"
            size: 28
            color: surface.platformDark ? "#FFA6ABB2" : "#FF667085"
        }

        Text {
            objectName: "release-error-surface-text"
            width: parent.width
            text: "Не удалось показать этот раздел"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: surface.platformDark ? "#FFF2F3F5" : "#FF111318"
        }
    }
}
