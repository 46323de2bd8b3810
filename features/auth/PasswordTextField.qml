import QtQuick
import Vesk.Ui
import Vesk.Auth

// A password field: hidden behind "•" until its eye button shows it; no
// suggestions and the sensitive-data hint, so nothing learns the text.
AuthField {
    id: password

    // Lasts as long as this field stays on screen.
    property bool visibleText: false

    echoMode: visibleText ? TextInput.Normal : TextInput.Password
    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                      | (visibleText ? Qt.ImhNone : Qt.ImhHiddenText)
    trailingSpace: 40

    TolvaneIconButton {
        objectName: password.objectName ? password.objectName + "-toggle" : ""
        parent: password.input
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        iconName: password.visibleText ? "visibility_off_rounded" : "visibility_rounded"
        text: password.visibleText ? "Скрыть пароль" : "Показать пароль"
        enabled: password.enabled
        onClicked: password.visibleText = !password.visibleText

        TolvaneHoverToolTip {
            hovered: parent.hovered
            text: parent.text
        }
    }
}
