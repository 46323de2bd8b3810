import QtQuick
import Vesk.Ui
import Vesk.Auth

// The e-mail form: the address, "Продолжить", "У меня уже есть код" and
// "Забыли пароль?". The first two wait for the terms box.
Column {
    id: step

    required property EmailAuthScreenState auth

    spacing: 12

    AuthField {
        objectName: "email-auth-email-field"
        width: step.width
        text: step.auth.emailText
        hint: "Укажите ваш e-mail"
        icon: "alternate_email_rounded"
        errorText: step.auth.inputError
        autofocus: true
        enabled: !step.auth.busy
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        onEdited: (text) => step.auth.emailText = text
        onSubmitted: if (step.auth.preAuthLegalAccepted) step.auth.sendCode(false)
    }
    AccentButton {
        objectName: "email-auth-continue"
        width: step.width
        icon: "arrow_forward_rounded"
        label: step.auth.busy ? "Отправляем..." : "Продолжить"
        enabled: !step.auth.busy && step.auth.preAuthLegalAccepted
        action: function() { step.auth.sendCode(false) }
    }
    TolvaneButton {
        objectName: "email-auth-have-code"
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "text"
        text: "У меня уже есть код"
        enabled: !step.auth.busy && step.auth.preAuthLegalAccepted
        onClicked: step.auth.openExistingCode()
    }
    TolvaneButton {
        objectName: "email-auth-forgot-password"
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "text"
        iconName: "help_outline_rounded"
        text: "Забыли пароль?"
        enabled: !step.auth.busy
        onClicked: step.auth.openRecovery()
    }
}
