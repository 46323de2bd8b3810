import QtQuick
import Vesk.Ui
import Vesk.Auth

// The 6-digit code of the letter, its confirmation and a new code once the
// cool-down has run out.
Column {
    id: step

    required property EmailAuthScreenState auth

    spacing: 12

    AuthField {
        objectName: "email-auth-code-field"
        width: step.width
        text: step.auth.code
        hint: "Код из письма"
        icon: "mark_email_read_rounded"
        errorText: step.auth.inputError
        autofocus: true
        maximumLength: 6
        enabled: !step.auth.busy
        inputMethodHints: Qt.ImhDigitsOnly
        onEdited: (text) => step.auth.code = text
        onSubmitted: step.auth.confirmCode()
    }
    AccentButton {
        objectName: "email-auth-confirm-code"
        width: step.width
        icon: "check_rounded"
        label: step.auth.busy ? "Проверяем..." : "Подтвердить код"
        action: step.auth.busy ? null : function() { step.auth.confirmCode() }
    }
    TolvaneButton {
        objectName: "email-auth-code-resend"
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "text"
        text: step.auth.codeResendLabel
        enabled: !step.auth.busy && step.auth.codeResendSeconds <= 0
        onClicked: step.auth.sendCode(false)
    }
    TolvaneText {
        width: step.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Используйте код из последнего письма. Если письма нет, проверьте папку «Спам»."
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 13, 600, 1.3)
    }
}
