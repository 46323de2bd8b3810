import QtQuick
import Vesk.Ui
import Vesk.State
import Vesk.Auth

// A new password by e-mail code, with a two-factor code when the account
// asks for one.
Rectangle {
    id: screen

    property QtObject appState: AppStateScope.state
    property QtObject navigator: null
    property var route
    property string initialEmail
    readonly property alias screenState: recovery
    readonly property bool codeFormShown: recovery.codeSent && !recovery.registrationIncomplete

    objectName: "password-recovery-screen"
    color: TolvaneTheme.bg
    implicitWidth: 480
    implicitHeight: 800

    PasswordRecoveryScreenState {
        id: recovery
        appState: screen.appState
        navigator: screen.navigator
        routeId: screen.route && screen.route.id !== undefined ? screen.route.id : 0
        initialEmail: screen.initialEmail
        onFocusDropped: screen.forceActiveFocus()
    }

    RecoveryLayout {
        anchors.fill: parent
        busy: recovery.busy
        title: recovery.title
        onBack: function() { recovery.goBack() }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            radius: 32
            color: Qt.rgba(TolvaneTheme.accent.r, TolvaneTheme.accent.g, TolvaneTheme.accent.b, 0.11)
            TolvaneIcon {
                anchors.centerIn: parent
                name: "lock_reset_rounded"
                size: 31
                color: TolvaneTheme.accent
            }
        }
        TolvaneText {
            objectName: "password-recovery-title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: recovery.title
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 24, 700, 1.25)
        }
        AuthField {
            objectName: "password-recovery-email"
            width: parent.width
            text: recovery.emailText
            hint: "Email аккаунта"
            icon: "alternate_email_rounded"
            autofocus: !recovery.codeSent
            enabled: !recovery.busy && !recovery.codeSent
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            onEdited: (text) => recovery.emailText = text
            onSubmitted: if (!recovery.codeSent) recovery.send()
        }
        AuthField {
            id: codeField
            objectName: "password-recovery-code"
            width: parent.width
            visible: screen.codeFormShown
            text: recovery.code
            hint: "6 цифр из письма"
            icon: "mark_email_read_rounded"
            maximumLength: 6
            inputMethodHints: Qt.ImhDigitsOnly
            enabled: !recovery.busy && !recovery.mfaRequired
            onEdited: (text) => recovery.code = text
            onSubmitted: newPassword.input.forceActiveFocus()
        }
        PasswordTextField {
            id: newPassword
            objectName: "password-recovery-new-password"
            width: parent.width
            visible: screen.codeFormShown
            text: recovery.newPassword
            hint: "Новый пароль"
            icon: "lock_rounded"
            enabled: !recovery.busy && !recovery.mfaRequired
            onEdited: (text) => recovery.newPassword = text
            onSubmitted: newPasswordConfirm.input.forceActiveFocus()
        }
        PasswordTextField {
            id: newPasswordConfirm
            objectName: "password-recovery-new-password-confirm"
            width: parent.width
            visible: screen.codeFormShown
            text: recovery.newPasswordConfirm
            hint: "Повторите новый пароль"
            icon: "lock_reset_rounded"
            enabled: !recovery.busy && !recovery.mfaRequired
            onEdited: (text) => recovery.newPasswordConfirm = text
            onSubmitted: recovery.mfaRequired ? mfaField.input.forceActiveFocus() : recovery.confirm()
        }
        AuthField {
            id: mfaField
            objectName: "password-recovery-mfa"
            width: parent.width
            visible: screen.codeFormShown && recovery.mfaRequired
            text: recovery.mfa
            hint: "TOTP или резервный код"
            icon: "shield_rounded"
            enabled: !recovery.busy
            inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
            onEdited: (text) => recovery.mfa = text
            onSubmitted: recovery.confirm()
            // Focused on appearance.
            onVisibleChanged: if (visible) input.forceActiveFocus()
        }
        TolvaneButton {
            objectName: "password-recovery-sign-in"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !recovery.registrationIncomplete
            variant: "text"
            text: "Войти или создать аккаунт"
            enabled: !recovery.busy
            onClicked: recovery.returnToSignIn(false)
        }
        AuthStatus {
            objectName: "password-recovery-status"
            width: parent.width
            visible: recovery.statusMessage !== ""
            message: recovery.statusMessage
            isError: recovery.statusIsError
        }
        AccentButton {
            objectName: "password-recovery-submit"
            width: parent.width
            icon: recovery.mainIcon
            label: recovery.mainLabel
            action: recovery.busy ? null : function() { recovery.submit() }
        }
        TolvaneButton {
            objectName: "password-recovery-resend"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: screen.codeFormShown
            variant: "text"
            text: recovery.resendLabel
            enabled: !recovery.busy && recovery.resendSeconds < 1
            onClicked: recovery.send()
        }
    }
}
