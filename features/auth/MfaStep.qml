import QtQuick
import Vesk.Ui
import Vesk.Auth

// The TOTP or backup code of an account with two-factor protection.
Column {
    id: step

    required property EmailAuthScreenState auth

    spacing: 12

    AuthField {
        objectName: "email-auth-mfa-field"
        width: step.width
        text: step.auth.mfa
        hint: "Код TOTP или резервный код"
        icon: "shield_rounded"
        errorText: step.auth.inputError
        autofocus: true
        enabled: !step.auth.busy
        inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
        onEdited: (text) => step.auth.mfa = text
        onSubmitted: step.auth.confirmMfa()
    }
    AccentButton {
        objectName: "email-auth-confirm-mfa"
        width: step.width
        icon: "verified_user_rounded"
        label: step.auth.busy ? "Проверяем..." : "Подтвердить вход"
        action: step.auth.busy ? null : function() { step.auth.confirmMfa() }
    }
}
