import QtQuick
import Vesk.Ui
import Vesk.Auth

// The account password after the code.
Column {
    id: step

    required property EmailAuthScreenState auth

    spacing: 12

    PasswordTextField {
        objectName: "email-auth-password-field"
        width: step.width
        text: step.auth.password
        hint: "Пароль аккаунта"
        icon: "lock_rounded"
        errorText: step.auth.inputError
        autofocus: true
        enabled: !step.auth.busy
        onEdited: (text) => step.auth.password = text
        onSubmitted: step.auth.confirmPassword()
    }
    AccentButton {
        objectName: "email-auth-sign-in"
        width: step.width
        icon: "lock_open_rounded"
        label: step.auth.busy ? "Проверяем..." : "Войти"
        action: step.auth.busy ? null : function() { step.auth.confirmPassword() }
    }
    TolvaneButton {
        objectName: "email-auth-password-forgot"
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "text"
        text: "Забыли пароль?"
        enabled: !step.auth.busy
        onClicked: step.auth.openRecovery()
    }
}
