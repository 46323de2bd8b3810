import QtQuick
import Vesk.Ui
import Vesk.App

// No session and the backend binding refused: never the sign-in screen.
Rectangle {
    id: screen

    property var retryAction: null

    color: TolvaneTheme.bg

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 14

        TolvaneText {
            width: parent.width
            text: "Не удалось подключиться. Проверьте соединение и повторите попытку."
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        TolvaneButton {
            objectName: RootKeys.connectionFailureRetry
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "filled"
            text: "Повторить"
            onClicked: if (screen.retryAction) screen.retryAction()
        }
    }
}
