import QtQuick
import Vesk.Ui
import Vesk.Auth

// The restore of a deleted account: a code by e-mail, then the current
// password or a new one twice and, when asked, a two-factor code.
Column {
    id: step

    required property EmailAuthScreenState auth
    readonly property bool locked: auth.busy || auth.restoreMfaRequired

    spacing: 12

    Rectangle {
        objectName: "account-restore-info"
        width: step.width
        height: info.implicitHeight + 28
        radius: 20
        color: Qt.rgba(TolvaneTheme.accent.r, TolvaneTheme.accent.g, TolvaneTheme.accent.b, 0.09)
        border.width: 1
        border.color: Qt.rgba(TolvaneTheme.accent.r, TolvaneTheme.accent.g, TolvaneTheme.accent.b, 0.28)

        TolvaneIcon {
            x: 14
            y: 14
            name: "restore_rounded"
            color: TolvaneTheme.accent
        }
        TolvaneText {
            id: info
            objectName: "account-restore-info-text"
            x: 50
            y: 14
            width: parent.width - 64
            wrapMode: Text.Wrap
            text: step.auth.restoreInfoText
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 14, 700, 1.35)
        }
    }

    Column {
        width: step.width
        spacing: 12
        visible: step.auth.restoreCodeSent

        AuthField {
            objectName: "account-restore-code"
            width: step.width
            text: step.auth.restoreCode
            hint: "6 цифр из нового письма"
            icon: "mark_email_read_rounded"
            maximumLength: 6
            autofocus: true
            inputMethodHints: Qt.ImhDigitsOnly
            enabled: !step.locked
            onEdited: (text) => step.auth.restoreCode = text
        }
        PasswordTextField {
            objectName: "account-restore-password"
            width: step.width
            visible: !step.auth.restoreWithNewPassword
            text: step.auth.restorePassword
            hint: "Пароль аккаунта"
            icon: "lock_rounded"
            enabled: !step.locked
            onEdited: (text) => step.auth.restorePassword = text
        }
        PasswordTextField {
            objectName: "account-restore-new-password"
            width: step.width
            visible: step.auth.restoreWithNewPassword
            text: step.auth.restoreNewPassword
            hint: "Новый пароль — минимум 12 символов"
            icon: "lock_reset_rounded"
            enabled: !step.locked
            onEdited: (text) => step.auth.restoreNewPassword = text
        }
        PasswordTextField {
            objectName: "account-restore-new-password-confirm"
            width: step.width
            visible: step.auth.restoreWithNewPassword
            text: step.auth.restoreNewPasswordConfirm
            hint: "Повторите новый пароль"
            icon: "enhanced_encryption_rounded"
            enabled: !step.locked
            onEdited: (text) => step.auth.restoreNewPasswordConfirm = text
        }
        TolvaneButton {
            objectName: "account-restore-toggle"
            variant: "text"
            text: step.auth.restoreWithNewPassword ? "Я помню прежний пароль" : "Не помню пароль — задать новый"
            enabled: !step.locked
            onClicked: step.auth.toggleRestoreWithNewPassword()
        }
        AuthField {
            objectName: "account-restore-mfa"
            width: step.width
            visible: step.auth.restoreMfaRequired
            text: step.auth.restoreMfa
            hint: "Новый код TOTP или резервный код"
            icon: "shield_rounded"
            autofocus: true
            enabled: !step.auth.busy
            inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
            onEdited: (text) => step.auth.restoreMfa = text
            onSubmitted: step.auth.submitRestore()
        }
    }

    AccentButton {
        objectName: "account-restore-submit"
        width: step.width
        icon: step.auth.restoreCodeSent ? "verified_user_rounded" : "restore_rounded"
        label: step.auth.restoreSubmitLabel
        action: step.auth.busy ? null : function() { step.auth.submitRestore() }
    }
    TolvaneButton {
        objectName: "account-restore-resend"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: step.auth.restoreCodeSent && !step.auth.restoreMfaRequired
        variant: "text"
        text: step.auth.restoreResendLabel
        enabled: !step.auth.busy && step.auth.restoreResendSeconds <= 0
        onClicked: step.auth.sendAccountRestoreCode()
    }
}
