import QtQuick
import Vesk.Ui
import Vesk.Legal

// The documents to accept again: one box for the general rules, one per
// separate consent, and "Продолжить" once every document is ticked. Back
// does nothing here; "Выйти" logs out.
AppScaffold {
    id: screen

    property alias appState: reconsent.appState
    property alias gate: reconsent.gate
    property alias requirement: reconsent.requirement
    property alias routeId: reconsent.routeId
    property QtObject navigator: null
    readonly property alias screenState: reconsent

    objectName: "legal-reconsent-screen"
    title: "Правила и согласия"
    trailing: Component {
        TolvaneButton {
            objectName: "legal-reconsent-logout"
            variant: "text"
            text: "Выйти"
            enabled: !reconsent.submitting
            onClicked: reconsent.logout()
        }
    }

    LegalReconsentScreenState {
        id: reconsent
        navigator: screen.navigator
    }

    Flickable {
        id: page
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            x: Math.max(20, (page.width - 560) / 2)
            y: 16
            width: Math.min(560, page.width - 40)
            spacing: 14

            TolvaneIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "policy"
                size: 52
                color: TolvaneTheme.accent
            }
            TolvaneText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Правила использования Vesk"
                textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 24, 700, 1.25)
            }
            TolvaneText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Подтвердите необходимые документы, чтобы продолжить."
                textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 15, 600, 1.4)
            }

            GlassPanel {
                width: parent.width
                radius: 24
                height: boxes.implicitHeight + 16

                Column {
                    id: boxes
                    y: 8
                    width: parent.width

                    Column {
                        width: parent.width
                        visible: reconsent.generalShown
                        leftPadding: 16
                        rightPadding: 16

                        TolvaneCheckBox {
                            objectName: "legal-reconsent-general"
                            width: parent.width - 32
                            text: "Принимаю правила и условия"
                            font.weight: 600
                            checked: reconsent.generalChecked
                            enabled: !reconsent.submitting
                            onToggled: reconsent.setGeneral(checked)
                        }
                        LegalDocumentsLink {
                            objectName: "legal-reconsent-general-link"
                            x: 30
                            label: "Условия и правила"
                            slugs: reconsent.generalSlugs
                            documents: reconsent.generalDocuments
                            navigator: screen.navigator
                        }
                    }

                    Repeater {
                        model: reconsent.consents
                        delegate: Column {
                            required property var modelData
                            width: boxes.width
                            leftPadding: 16
                            rightPadding: 16

                            TolvaneCheckBox {
                                objectName: "legal-reconsent-consent-" + modelData.slug
                                width: parent.width - 32
                                text: modelData.title
                                checked: modelData.checked
                                enabled: !reconsent.submitting
                                onToggled: reconsent.setConsent(modelData.slug, checked)
                            }
                            LegalDocumentsLink {
                                objectName: "legal-reconsent-consent-link-" + modelData.slug
                                x: 30
                                label: "Прочитать согласие"
                                slugs: [modelData.slug]
                                documents: modelData.documents
                                navigator: screen.navigator
                            }
                        }
                    }
                }
            }

            TolvaneText {
                objectName: "legal-reconsent-error"
                width: parent.width
                visible: reconsent.errorText !== ""
                horizontalAlignment: Text.AlignHCenter
                text: reconsent.errorText
                textStyle: TolvaneTheme.textScale.style("#F04438", 14, 600, 1.35)
            }
            TolvaneButton {
                objectName: "legal-reconsent-reload"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: reconsent.errorText !== ""
                variant: "text"
                text: "Обновить список"
                onClicked: reconsent.reload()
            }

            AccentButton {
                objectName: "legal-reconsent-continue"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 360)
                icon: "shield"
                label: reconsent.continueLabel
                enabled: reconsent.canContinue
                action: function() { reconsent.submit() }
            }
        }
    }
}
