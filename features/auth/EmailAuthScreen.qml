import QtQuick
import Vesk.Ui
import Vesk.State
import Vesk.Auth

// The e-mail sign-in screen: one page carries the e-mail, code, password,
// two-factor, profile and restore forms. Signed in, it draws nothing at all:
// the root replaces it.
Item {
    id: screen

    property QtObject appState: AppStateScope.state
    property QtObject navigator: null
    property var route
    property string initialEmail
    property bool registration: false
    property string registrationPassword
    readonly property alias screenState: signIn

    // The route this screen is shown in: its own, else the enclosing one.
    function enclosingRouteId() {
        if (screen.route && screen.route.id !== undefined)
            return screen.route.id
        for (let p = screen.parent; p; p = p.parent) {
            if (p.route !== undefined && p.route && p.route.id !== undefined)
                return p.route.id
        }
        return 0
    }

    objectName: "EmailAuthScreen"
    implicitWidth: 480
    implicitHeight: 800

    EmailAuthScreenState {
        id: signIn
        appState: screen.appState
        navigator: screen.navigator
        routeId: screen.enclosingRouteId()
        initialEmail: screen.initialEmail
        registration: screen.registration
        registrationPassword: screen.registrationPassword
        onFocusDropped: screen.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        visible: !signIn.authenticated
        color: TolvaneTheme.bg
    }

    Flickable {
        id: page
        objectName: "email-auth-scroll"
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 18
        anchors.bottomMargin: 24 + Qt.inputMethod.keyboardRectangle.height
        visible: !signIn.authenticated
        contentWidth: width
        contentHeight: Math.max(column.implicitHeight, height - 42)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: (page.width - width) / 2
            width: Math.min(460, page.width)
            spacing: 18

            Item {
                width: column.width
                height: signIn.step === "email" ? 48 : 60
                TolvaneIconButton {
                    objectName: "email-auth-back"
                    visible: signIn.step !== "email"
                    width: 60
                    height: 60
                    iconName: "arrow_back_rounded"
                    text: "Назад"
                    enabled: !signIn.busy
                    onClicked: signIn.goBack()
                    TolvaneHoverToolTip {
                        hovered: parent.hovered
                        text: "Назад"
                    }
                }
            }
            TolvaneBrandLogo {
                anchors.horizontalCenter: parent.horizontalCenter
                height: 86
                width: height * implicitWidth / implicitHeight
            }
            StepHeader {
                width: column.width
                title: signIn.title
                subtitle: signIn.subtitle
            }
            AuthStatus {
                objectName: "auth-status"
                width: column.width
                visible: signIn.statusVisible
                message: signIn.statusMessage
                isError: signIn.statusIsError
            }
            Loader {
                id: form
                width: column.width
                sourceComponent: {
                    switch (signIn.step) {
                    case "email": return emailForm
                    case "code": return signIn.mfaRequired ? mfaForm : signIn.passwordRequired ? passwordForm : codeForm
                    case "profile": return profileForm
                    case "restore": return restoreForm
                    }
                    return null
                }
            }
            TolvaneButton {
                objectName: "email-auth-resend"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: signIn.step === "code" && (signIn.passwordRequired || signIn.mfaRequired)
                variant: "text"
                text: signIn.codeResendLabel
                enabled: !signIn.busy && signIn.codeResendSeconds < 1
                onClicked: signIn.sendCode(false)
            }
            PreAuthLegalNotice {
                visible: signIn.step === "email"
                enabled: true
                accepted: signIn.preAuthLegalAccepted
                navigator: screen.navigator
                onToggled: (accepted) => signIn.preAuthLegalAccepted = accepted
            }
        }
    }

    Component {
        id: emailForm
        EmailStep { auth: signIn }
    }
    Component {
        id: codeForm
        CodeStep { auth: signIn }
    }
    Component {
        id: passwordForm
        PasswordStep { auth: signIn }
    }
    Component {
        id: mfaForm
        MfaStep { auth: signIn }
    }
    Component {
        id: profileForm
        ProfileStep {
            auth: signIn
            navigator: screen.navigator
        }
    }
    Component {
        id: restoreForm
        AccountRestoreStep { auth: signIn }
    }
}
