import QtQuick
import Vesk.Ui
import Vesk.Auth

// The registration after the confirmed e-mail: name, @username, birth date
// (from 13 years) and the consents to the required documents.
Column {
    id: step

    required property EmailAuthScreenState auth
    property QtObject navigator: null
    readonly property bool ready: auth.documentsReady
    readonly property bool offersNewCode: !auth.hasRegistrationSession

    spacing: 12

    AuthField {
        objectName: "registration-name"
        width: step.width
        text: step.auth.name
        hint: "Имя"
        icon: "person_rounded"
        autofocus: true
        enabled: !step.auth.busy
        onEdited: (text) => step.auth.name = text
        onSubmitted: username.input.forceActiveFocus()
    }
    Column {
        width: step.width
        spacing: 2
        AuthField {
            id: username
            objectName: "registration-username"
            width: step.width
            text: step.auth.username
            hint: "username"
            prefix: "@"
            icon: "tag_rounded"
            maximumLength: 32
            enabled: !step.auth.busy
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhLatinOnly
            onEdited: (text) => step.auth.username = text
            onSubmitted: step.auth.completeProfile()
        }
        TolvaneText {
            objectName: "registration-username-counter"
            anchors.right: parent.right
            text: step.auth.usernameCounter
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 12, 600)
        }
    }
    TolvaneButton {
        objectName: "registration-birthday"
        width: step.width
        height: 52
        variant: "outlined"
        iconName: "cake_rounded"
        text: step.auth.birthDateLabel
        enabled: !step.auth.busy
        onClicked: step.auth.pickRegistrationBirthday()
    }
    TolvaneText {
        text: "Регистрация доступна с 13 лет."
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 12, 600)
    }
    ConsentRow {
        objectName: "registration-contract-acceptance"
        width: step.width
        title: "Принимаю правила и условия"
        linkLabel: "Условия и правила"
        documents: step.auth.termsDocuments
        checked: step.auth.acceptTerms
        enabled: !step.auth.busy && step.ready
        navigator: step.navigator
        onToggled: (checked) => step.auth.acceptTerms = checked
    }
    ConsentRow {
        objectName: "registration-personal-data-consent"
        width: step.width
        title: "Согласен на обработку персональных данных"
        linkLabel: "Прочитать согласие"
        documents: step.auth.personalDataDocuments
        checked: step.auth.acceptPersonalData
        enabled: !step.auth.busy && step.ready
        navigator: step.navigator
        onToggled: (checked) => step.auth.acceptPersonalData = checked
    }
    Column {
        width: step.width
        visible: !step.ready
        spacing: 4
        TolvaneText {
            objectName: "registration-documents-warning"
            width: step.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: step.auth.loadingRegistrationDocuments ? "Загружаем обязательные документы…"
                                                         : "Не удалось загрузить обязательные документы."
            textStyle: TolvaneTheme.textScale.style("#F79009", 14, 600, 1.3)
        }
        TolvaneButton {
            objectName: "registration-documents-reload"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !step.auth.loadingRegistrationDocuments
            variant: "text"
            text: "Загрузить документы снова"
            enabled: !step.auth.busy
            onClicked: step.auth.loadLegalRegistrationDocuments()
        }
    }
    TolvaneButton {
        objectName: "registration-request-code"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: step.offersNewCode
        variant: "text"
        text: step.auth.profileResendLabel
        enabled: !step.auth.busy && step.auth.codeResendSeconds < 1
        onClicked: step.auth.sendCode(true)
    }
    AccentButton {
        objectName: "registration-submit"
        width: step.width
        icon: "done_rounded"
        label: step.auth.busy ? "Создаем..." : "Завершить"
        enabled: step.auth.canCompleteProfile
        action: function() { step.auth.completeProfile() }
    }
}
