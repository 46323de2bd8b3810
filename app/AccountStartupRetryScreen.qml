import QtQuick
import Vesk.Ui
import Vesk.App

// A session or a profile that failed to open: the message, "Повторить" and,
// only with a sign-out action, "Выйти". No busy state: the buttons stay enabled.
Rectangle {
    id: screen

    property string message
    property var retryAction: null
    property var signOutAction: null

    color: TolvaneTheme.bg

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 14

        TolvaneText {
            width: parent.width
            text: screen.message
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        TolvaneButton {
            objectName: RootKeys.startupRetry
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "filled"
            text: "Повторить"
            onClicked: if (screen.retryAction) screen.retryAction()
        }

        TolvaneButton {
            objectName: RootKeys.startupSignOut
            anchors.horizontalCenter: parent.horizontalCenter
            visible: screen.signOutAction !== null
            variant: "text"
            text: "Выйти"
            onClicked: if (screen.signOutAction) screen.signOutAction()
        }
    }
}
