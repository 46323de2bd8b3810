import QtQuick
import Vesk.Ui
import Vesk.Auth

// The sign-in message in a box: red as an error, plain otherwise. Qt Quick
// has no live region, so the box takes focus in the tab chain and carries
// the message as its accessible name, which a screen reader reads on focus.
Rectangle {
    id: status

    property string message
    property bool isError: false
    readonly property color errorRed: "#F04438"

    implicitWidth: 320
    implicitHeight: caption.implicitHeight + 24
    radius: 18
    color: isError ? Qt.rgba(errorRed.r, errorRed.g, errorRed.b, 0.08) : TolvaneTheme.surfaceSoft
    border.width: 1
    border.color: TolvaneTheme.line
    activeFocusOnTab: true
    Accessible.role: Accessible.StaticText
    Accessible.name: message
    Accessible.description: isError ? "Ошибка" : "Сообщение"
    Accessible.focusable: true

    TolvaneText {
        id: caption
        objectName: status.objectName ? status.objectName + "-text" : ""
        x: 12
        y: 12
        width: status.width - 24
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: status.message
        textStyle: TolvaneTheme.textScale.style(status.isError ? status.errorRed : TolvaneTheme.ink, 14, 700, 1.3)
        Accessible.ignored: true
    }
}
